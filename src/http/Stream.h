#pragma once
// The two directions of one connection of a post, plain or encrypted, so
// that sending the request and reading the reply never need to know which.

#include <cstddef>
#include <string_view>

namespace corvale::http {

class Stream {
 public:
  virtual ~Stream() = default;
  // Sends all of `bytes`; fails with "Write timed out." when the other side
  // takes none of them for `timeoutMs`.
  virtual void SendAll(std::string_view bytes, int timeoutMs) = 0;
  // Up to `size` bytes, 0 once the other side has closed; fails with
  // "Read timed out." when no byte arrives within `timeoutMs`.
  virtual std::size_t Receive(char* buffer, std::size_t size, int timeoutMs) = 0;
};

}  // namespace corvale::http
