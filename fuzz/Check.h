#pragma once
// What the fuzz targets share: a failed property stops the run with a message
// (libFuzzer then keeps the input as a crash), and the input cut into parts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace corvale::fuzz {

// Aborts with `what` and the offending text when `ok` is false.
inline void Require(bool ok, const char* what, std::string_view text = {}) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\ntext (%zu bytes): %.*s\n", what, text.size(),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points beyond U+10FFFF). Written apart from the library's own decoders, so
// that a fault in them cannot hide itself.
inline bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = at(0);
    std::size_t n = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (n == 0 || n > s.size() - i) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((at(k) & 0xC0) != 0x80) return false;
    if ((lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) > 0x9F) ||
        (lead == 0xF0 && at(1) < 0x90) || (lead == 0xF4 && at(1) > 0x8F))
      return false;
    i += n;
  }
  return true;
}

// The fuzzer's bytes as text.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// `text` cut at every LF (the LF dropped); always at least one part.
inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t lf = text.find('\n');
    parts.emplace_back(text.substr(0, lf));
    if (lf == std::string_view::npos) return parts;
    text.remove_prefix(lf + 1);
  }
}

}  // namespace corvale::fuzz
