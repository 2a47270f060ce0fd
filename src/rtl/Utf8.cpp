/*
 * Decodes and encodes UTF-8 one character at a time, with Utf8SequenceLength as the single test of
 * well-formedness that IsUtf8, Utf16Length and Utf16FromUtf8 all step by. Where no character
 * starts, the counter steps one byte and counts one unit, and the converter writes one "?".
 * Utf8FromUtf16 goes back the other way, joining surrogate pairs and encoding through AppendUtf8.
 */
#include "rtl/Utf8.h"

#include <algorithm>

namespace corvale {

std::size_t Utf8SequenceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  // The lead narrows the second byte's range: E0 9F BF would be U+07FF in three bytes and is
  // refused, while E0 A0 80 (U+0800) is the first one accepted.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  }
  // Leads C0, C1 and F5 to FF, and a continuation byte in lead position, leave n at 0.
  if (n == 0 || s.size() < n || b(1) < low || b(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  return n;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsUtf8(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8SequenceLength(utf8.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    // An invalid byte counts as length 1, so the loop always moves on.
    std::size_t len = std::max<std::size_t>(1, Utf8SequenceLength(utf8.substr(i)));
    n += Utf16Units(len);
    i += len;
  }
  return n;
}

namespace {

// Whether `s` is the start of a well-formed character that the text ends
// before completing.
bool CutShortAtTheEnd(std::string_view s) {
  // Pads with the lowest, then the highest continuation byte, since some leads refuse one end: E0
  // alone padded with BF gives E0 BF BF, three bytes, more than one, so it was cut short.
  for (char c : {'\x80', '\xBF'}) {
    std::string completed(s);
    while (completed.size() < 4 && Utf8SequenceLength(completed) == 0) completed += c;
    if (Utf8SequenceLength(completed) > s.size()) return true;
  }
  return false;
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  // UTF-16 never takes more units than the text has bytes, so this reserve is enough.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8SequenceLength(utf8.substr(i));
    if (n == 0) {
      out += u'?';
      // A character cut short by the end of the text is one "?", not one
      // per byte.
      if (CutShortAtTheEnd(utf8.substr(i))) break;
      ++i;
      continue;
    }
    const auto b = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(utf8[i + k]));
    };
    // Masks off the marker bits: E2 82 AC gives 2<<12 | 2<<6 | 0x2C = U+20AC.
    char32_t c =
        n == 1   ? b(0)
        : n == 2 ? (b(0) & 0x1F) << 6 | (b(1) & 0x3F)
        : n == 3 ? (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F)
                 : (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    // U+1F600 less 0x10000 is 0xF600, giving D83D and then DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 | c >> 10);
      out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out,
                 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += '?';
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace corvale
