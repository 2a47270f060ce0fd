#pragma once
// Small text helpers shared by every unit. All text inside the program is UTF-8.

#include <string>
#include <string_view>

namespace corvale {

// Removes leading and trailing characters of code 32 or less (blanks and
// control characters), as the run-time library's Trim does.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Upper-cases ASCII letters only; names of sections, keys and fields compare this way.
std::string UpperAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);

// `s` with every control character (codes below 32, and 127) written as
// "\xNN", two upper-case hexadecimal digits (a tab is "\x09"), so that no
// value can break a line of the log or of standard error, nor drive a
// terminal. Bytes above 127 stay: UTF-8 never uses one of those codes inside
// a character.
std::string EscapeControls(std::string_view s);

// Up to `count` characters of a UTF-8 text from character `start` (zero-based),
// never cutting a character in two.
std::string CharSubstr(std::string_view utf8, std::size_t start, std::size_t count);

}  // namespace corvale
