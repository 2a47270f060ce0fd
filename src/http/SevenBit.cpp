#include "http/SevenBit.h"

#include <cstddef>

#include "rtl/Utf8.h"

namespace corvale::http {
std::string SevenBit(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    const std::size_t n = Utf8SequenceLength(utf8.substr(i));
    if (n == 0) {
      out += '?';
      ++i;
    } else {
      // A four-byte sequence is a surrogate pair in UTF-16: two characters.
      out.append(Utf16Units(n), '?');
      i += n;
    }
  }
  return out;
}

}  // namespace corvale::http
