#include "rtl/StrToInt.h"

#include <string>

#include "rtl/Exception.h"
#include "rtl/Hex.h"

namespace corvale {

std::optional<std::int32_t> TryStrToInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;  // blanks only: a tab or control character is no number
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == s.size()) return std::nullopt;  // a sign or prefix without digits

  // The magnitude is kept in 64 bits and checked digit by digit, so any
  // number of leading zeros is accepted and no overflow can wrap.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    int d = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    if (magnitude > limit) return std::nullopt;
  }
  // A hexadecimal number is a 32-bit pattern; the sign negates that pattern
  // ("-$FFFFFFFF" is 1), in unsigned arithmetic so nothing overflows.
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

std::int32_t StrToInt(std::string_view s) {
  if (std::optional<std::int32_t> v = TryStrToInt(s)) return *v;
  throw EConvertError("''" + std::string(s) + "'' is not a valid integer value");
}

std::int32_t StrToIntDef(std::string_view s, std::int32_t def) {
  return TryStrToInt(s).value_or(def);
}

}  // namespace corvale
