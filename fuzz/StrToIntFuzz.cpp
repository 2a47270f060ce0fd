// Fuzzes the text-to-integer rule. The three entry points must agree (the
// throwing one throws EConvertError exactly when there is no value), a value
// must come back unchanged from its decimal text, and a text of blanks, sign
// and decimal digits must give its value exactly when that fits 32 bits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Check.h"
#include "rtl/Exception.h"
#include "rtl/StrToInt.h"

namespace {

using corvale::fuzz::Require;

// The value of a plain decimal text (leading blanks, an optional sign, one or more digits), kept
// exact up to beyond the 32-bit range; false when the text is not of that form.
bool PlainDecimal(std::string_view s, std::int64_t& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    if (magnitude <= (std::int64_t{1} << 40)) magnitude = magnitude * 10 + (s[i] - '0');
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = corvale::fuzz::AsText(data, size);
  const std::optional<std::int32_t> v = corvale::TryStrToInt(text);

  Require(corvale::StrToIntDef(text, 7) == v.value_or(7), "StrToIntDef disagrees (7)", text);
  Require(corvale::StrToIntDef(text, -7) == v.value_or(-7), "StrToIntDef disagrees (-7)", text);
  bool threw = false;
  try {
    Require(corvale::StrToInt(text) == v.value_or(0) && v.has_value(), "StrToInt disagrees", text);
  } catch (const corvale::EConvertError&) {
    threw = true;
  }
  Require(threw != v.has_value(), "StrToInt throws when it should not, or the reverse", text);

  if (v) {
    const std::string decimal = std::to_string(*v);
    Require(corvale::TryStrToInt(decimal) == v, "value does not round-trip as decimal", text);
  }
  std::int64_t exact;
  if (PlainDecimal(text, exact)) {
    const bool fits = exact >= INT32_MIN && exact <= INT32_MAX;
    Require(v.has_value() == fits, "decimal text accepted or refused wrongly", text);
    Require(!v || *v == exact, "decimal text read as another value", text);
  }
  return 0;
}
