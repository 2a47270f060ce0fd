#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "rtl/Utf8.h"
#include "rtl/WideTextWindows.h"

namespace corvale {
namespace {

constexpr UINT kUtf8 = CP_UTF8;
constexpr UINT kUtf16Le = 1200;  // handled here: the system converts neither
constexpr UINT kUtf16Be = 1201;
constexpr UINT kUsAscii = 20127;

// The code page a name stands for: "CP1251", "1251", "windows-1251", and
// the names a reply's charset or a settings file's byte-order mark gives.
std::optional<UINT> CodePageNumber(const std::string& name) {
  std::string n = UpperAscii(name);
  struct Named {
    const char* name;
    UINT number;
  };
  static const Named kNamed[] = {
      {"UTF-8", kUtf8},       {"UTF8", kUtf8},
      {"UTF-16LE", kUtf16Le}, {"UTF-16", kUtf16Le},
      {"UTF-16BE", kUtf16Be}, {"US-ASCII", kUsAscii},
      {"ASCII", kUsAscii},    {"ANSI_X3.4-1968", kUsAscii},
      {"ISO-8859-1", 28591},  {"LATIN1", 28591},
      {"ISO-8859-2", 28592},  {"ISO-8859-5", 28595},
      {"ISO-8859-7", 28597},  {"ISO-8859-9", 28599},
      {"ISO-8859-15", 28605}, {"KOI8-R", 20866},
      {"KOI8-U", 21866},      {"SHIFT_JIS", 932},
      {"EUC-JP", 20932},      {"GB2312", 936},
      {"GBK", 936},           {"BIG5", 950},
      {"EUC-KR", 949},
  };
  for (const Named& named : kNamed)
    if (n == named.name) return named.number;
  for (const char* prefix : {"CP", "WINDOWS-", ""}) {
    const std::string p(prefix);
    if (n.rfind(p, 0) != 0 || n.size() == p.size() || n.size() > p.size() + 5) continue;
    UINT number = 0;
    bool digits = true;
    for (std::size_t i = p.size(); i < n.size(); ++i) {
      if (n[i] < '0' || n[i] > '9') digits = false;
      number = number * 10 + static_cast<UINT>(n[i] - '0');
    }
    if (digits && IsValidCodePage(number)) return number;
  }
  return std::nullopt;
}

std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
    const auto hi = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
    units += static_cast<char16_t>(hi << 8 | lo);
  }
  if (bytes.size() % 2 != 0) units += u'?';  // cut inside a code unit
  return units;
}

// `bytes` in code page `cp` as UTF-16, or nothing when a byte sequence does
// not decode.
std::optional<std::u16string> DecodeStrict(std::string_view bytes, UINT cp) {
  if (bytes.empty()) return std::u16string();
  if (cp == kUsAscii) {
    // The system would drop the eighth bit and make a letter of any byte.
    for (char b : bytes)
      if (static_cast<unsigned char>(b) >= 0x80) return std::nullopt;
  }
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), size, WideChars(out), n);
  return out;
}

// `bytes` in code page `cp` as UTF-16, each character that does not decode
// as one "?": the whole text at once where it decodes, else character by
// character (a lead byte of a double-byte code page starts a pair).
std::u16string Decode(std::string_view bytes, UINT cp) {
  if (std::optional<std::u16string> whole = DecodeStrict(bytes, cp)) return *whole;
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = IsDBCSLeadByteEx(cp, static_cast<BYTE>(bytes[i])) ? 2 : 1;
    n = std::min(n, bytes.size() - i);
    if (std::optional<std::u16string> one = DecodeStrict(bytes.substr(i, n), cp)) {
      out += *one;
      i += n;
    } else {
      out += u'?';
      ++i;
    }
  }
  return out;
}

// `wide` with each character outside the Basic Multilingual Plane as one
// "?": no 8-bit code page has one, and it is one character, not two.
std::u16string WithoutPairs(const std::u16string& wide) {
  std::u16string out;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                      wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    out += pair ? u'?' : wide[i];
    if (pair) ++i;
  }
  return out;
}

}  // namespace

std::string LocaleCodePage() { return "CP" + std::to_string(GetACP()); }

std::string FromUtf8(std::string_view utf8, const std::string& codePage) {
  const std::optional<UINT> cp = CodePageNumber(codePage);
  const std::u16string wide = WithoutPairs(Utf16FromUtf8(utf8));
  if (cp == kUtf8) return Utf8FromUtf16(Utf16FromUtf8(utf8));
  if (!cp || *cp == kUtf16Le || *cp == kUtf16Be) {
    // No 8-bit code page to write in: keep what every code page shares.
    std::string out;
    for (char16_t c : wide) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // No "best fit": a character the code page lacks becomes "?", never a
  // look-alike that means something else.
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int n = WideCharToMultiByte(*cp, flags, WideChars(wide), size, nullptr, 0, "?", nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(*cp, flags, WideChars(wide), size, out.data(), n, "?", nullptr);
  return out;
}

bool ToUtf8(std::string_view bytes, const std::string& codePage, std::string& out) {
  const std::optional<UINT> cp = CodePageNumber(codePage);
  if (!cp) return false;
  if (*cp == kUtf16Le || *cp == kUtf16Be) {
    out = Utf8FromUtf16(Utf16FromBytes(bytes, *cp == kUtf16Be));
  } else if (*cp == kUtf8) {
    out = Utf8FromUtf16(Utf16FromUtf8(bytes));
  } else {
    out = Utf8FromUtf16(Decode(bytes, *cp));
  }
  return true;
}

bool IsTextIn(std::string_view bytes, const std::string& codePage) {
  const std::optional<UINT> cp = CodePageNumber(codePage);
  if (!cp) return false;
  if (*cp == kUtf16Le || *cp == kUtf16Be) return bytes.size() % 2 == 0;
  if (*cp == kUtf8) return IsUtf8(bytes);
  return DecodeStrict(bytes, *cp).has_value();
}

bool CodePageToUtf8(std::string_view bytes, CodePageId id, std::string& out) {
  return ToUtf8(bytes, "CP" + std::to_string(id.number), out);
}

}  // namespace corvale
