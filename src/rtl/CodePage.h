#pragma once
// Conversion between the program's UTF-8 text and the system's code page: on
// Linux the code page of the process locale (nl_langinfo(CODESET) after
// setlocale) through iconv, on Windows the ANSI code page (GetACP) through
// the system's conversion functions.

#include <string>
#include <string_view>

namespace corvale {

// The code page name of the process locale, for example "UTF-8" or "ISO-8859-15".
std::string LocaleCodePage();

// UTF-8 text to `codePage`; a character the code page lacks becomes "?".
std::string FromUtf8(std::string_view utf8, const std::string& codePage);

// `codePage` bytes to UTF-8; a byte sequence that does not decode becomes "?".
// Returns false (and leaves `out` untouched) when this system does not know
// `codePage`.
bool ToUtf8(std::string_view bytes, const std::string& codePage, std::string& out);

// True when all of `bytes` is text in `codePage`: no byte sequence that does
// not decode and none cut off at the end. False too when this system does
// not know `codePage`.
bool IsTextIn(std::string_view bytes, const std::string& codePage);

// A code page by the number Windows gives it and the name the Linux
// converter knows it by, so that one table can name it for both systems.
struct CodePageId {
  unsigned number;        // 1252, 28591, 37, …
  const char* posixName;  // "CP1252", "ISO-8859-1", "IBM037", …
};

// `bytes` in code page `id` to UTF-8, a byte sequence that does not decode
// becoming "?". Returns false (and leaves `out` untouched) when this system
// cannot convert the code page.
bool CodePageToUtf8(std::string_view bytes, CodePageId id, std::string& out);

}  // namespace corvale
