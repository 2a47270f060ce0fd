#pragma once
// Buffered reading of a reply: lines up to LF for the status, the headers and
// the chunk sizes, and plain bytes for the body.

#include <cstddef>
#include <optional>
#include <string>

#include "http/ByteSource.h"

namespace corvale::http {

class InputBuffer {
 public:
  // The longest status, header or chunk-size line, without its CR LF.
  static constexpr std::size_t kMaxLineLength = 16384;

  explicit InputBuffer(ByteSource& source) : source_(source) {}

  // The next line without its LF and without a CR just before it, every byte
  // above 127 read as "?"; nothing when the source closes before the LF.
  // Throws PostFailure "Max line length exceeded." for a longer line, and
  // whatever the source throws.
  std::optional<std::string> ReadLine();

  // Up to `size` bytes appended to `out`; returns how many, 0 once the source
  // has closed and nothing is left.
  std::size_t ReadSome(std::size_t size, std::string& out);

 private:
  // Refills the empty buffer; false once the source has closed.
  bool Fill();

  ByteSource& source_;
  char buffer_[16384];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace corvale::http
