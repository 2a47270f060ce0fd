#pragma once
// Turning what a client sent into text fit for a terminal.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvale::stockservice {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The fields of an application/x-www-form-urlencoded body, in order, as a
// web service reads them: split at "&" (empty pieces skipped) and at the
// first "=", "+" read as a blank and "%" with two hex digits as that byte; a
// "%" without them stays as it is. A piece without "=" has an empty value.
FormFields DecodeForm(std::string_view body);

// `bytes` with every control character, DEL and byte that is not part of
// valid UTF-8 written as \xNN (C1 controls as \u0080 to \u009f), so that
// what a client sends cannot move the cursor or change the terminal.
std::string Printable(std::string_view bytes);

}  // namespace corvale::stockservice
