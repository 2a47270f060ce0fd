#pragma once
// Reading and writing UTF-8, the program's internal text, one character at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvale {

// Byte length of the well-formed UTF-8 character at the start of `s` (1 for
// ASCII), or 0 when none starts there: a stray continuation byte, an overlong
// form, a surrogate, a code point beyond U+10FFFF, or a sequence cut short.
std::size_t Utf8SequenceLength(std::string_view s);

// UTF-16 code units of a character of `bytes` UTF-8 bytes: two for the four-byte
// characters outside the Basic Multilingual Plane, one otherwise.
constexpr std::size_t Utf16Units(std::size_t bytes) { return bytes == 4 ? 2 : 1; }

// Whether `utf8` is well-formed UTF-8 from start to end.
bool IsUtf8(std::string_view utf8);

// Number of UTF-16 code units a UTF-8 text takes (characters outside the
// Basic Multilingual Plane count two; a byte that starts no character, one).
std::size_t Utf16Length(std::string_view utf8);

// Appends code point `c` (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// UTF-8 to UTF-16 and back, for the Windows interfaces: a byte that starts
// no character, and a surrogate without its partner, become one "?".
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace corvale
