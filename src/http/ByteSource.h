#pragma once
// Where the bytes of a reply come from: a connection, or memory in tests and
// fuzzing, so the reply reader never needs a socket.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace corvale::http {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most `size` (> 0) bytes into `buffer`; returns how many, 0 once
  // the other side has closed. Throws PostFailure on a time-out or a network error.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// Serves `bytes` (which must outlive it), at most `piece` bytes per Read, so
// tests can show that nothing depends on how the bytes arrive; then reports the close.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t piece = 4096)
      : bytes_(bytes), piece_(piece == 0 ? 1 : piece) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, bytes_.size()});
    if (n > 0) std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

}  // namespace corvale::http
