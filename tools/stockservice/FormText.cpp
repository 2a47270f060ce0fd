/*
 * Decodes form bodies and escapes client bytes for printing. DecodeForm splits the body into
 * fields and decodes each name and value with DecodePiece. Printable walks the bytes, keeps
 * printable ASCII and valid UTF-8 sequences, and writes the rest as escapes made by Escaped.
 */
#include "stockservice/FormText.h"

#include <cstdio>

#include "rtl/Hex.h"
#include "rtl/Utf8.h"

namespace corvale::stockservice {
namespace {

std::string DecodePiece(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 &&
               HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Escaped(const char* format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

FormFields DecodeForm(std::string_view body) {
  FormFields fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view piece = body.substr(0, amp);
    // A trailing '&' leaves an empty rest, which ends the loop. "a=1&&b" yields an empty piece,
    // which is skipped.
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    fields.emplace_back(DecodePiece(piece.substr(0, eq)),
                        eq == std::string_view::npos ? "" : DecodePiece(piece.substr(eq + 1)));
  }
  return fields;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const auto c = static_cast<unsigned char>(bytes[0]);
    std::size_t n = 1;
    if (c >= 0x20 && c < 0x7F) {
      out += bytes[0];
    } else if (c < 0x80) {
      out += Escaped("\\x%02x", c);
    } else if ((n = Utf8SequenceLength(bytes)) == 0) {
      n = 1;
      out += Escaped("\\x%02x", c);
    } else if (c == 0xC2 && static_cast<unsigned char>(bytes[1]) < 0xA0) {
      out += Escaped("\\u%04x", static_cast<unsigned char>(bytes[1]));
    } else {
      out.append(bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
  }
  return out;
}

}  // namespace corvale::stockservice
