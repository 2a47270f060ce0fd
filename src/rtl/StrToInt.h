#pragma once
// The text-to-integer rule shared by the MaxRetry setting and the size position:
// leading characters of code 32 or less skipped, an optional "+" or "-", then
// decimal digits, or hexadecimal digits (either case) after "$", "x", "X", "0x"
// or "0X"; nothing may follow the digits. Decimal values must fit a 32-bit
// signed integer; hexadecimal values of up to 32 bits are taken as a
// two's-complement pattern ($FFFFFFFF is -1).

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvale {

// The value, or nothing when the text does not follow the rule.
std::optional<std::int32_t> TryStrToInt(std::string_view s);

// The value; throws EConvertError "''<s>'' is not a valid integer value".
std::int32_t StrToInt(std::string_view s);

// The value, or `def` when the text does not follow the rule.
std::int32_t StrToIntDef(std::string_view s, std::int32_t def);

}  // namespace corvale
