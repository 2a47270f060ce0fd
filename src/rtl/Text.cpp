/*
 * Byte-level text helpers: trimming of characters of code 32 or less, ASCII-only case folding and
 * comparison, hex escaping of control bytes, and a substring counted in UTF-8 characters.
 */
#include "rtl/Text.h"

namespace corvale {
namespace {
// The cast keeps bytes of 128 and above from counting as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

std::string TrimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  // Bytes outside ASCII must match exactly.
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

std::string EscapeControls(std::string_view s) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code != 127) {
      out += c;
      continue;
    }
    // Each control byte or DEL becomes four characters; byte 10 gives \x0A.
    out += "\\x";
    out += kDigits[code >> 4];
    out += kDigits[code & 15];
  }
  return out;
}

}  // namespace corvale

namespace corvale {

std::string CharSubstr(std::string_view utf8, std::size_t start, std::size_t count) {
  // Continuation bytes (10xxxxxx) belong to the character before them.
  auto charEnd = [&](std::size_t i) {
    ++i;
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    return i;
  };
  std::size_t b = 0;
  // Start and count are in characters and stop at the end: ("héllo", 1, 2) gives "él", and a start
  // past the end gives "".
  for (std::size_t n = 0; n < start && b < utf8.size(); ++n) b = charEnd(b);
  std::size_t e = b;
  for (std::size_t n = 0; n < count && e < utf8.size(); ++n) e = charEnd(e);
  return std::string(utf8.substr(b, e - b));
}

}  // namespace corvale
