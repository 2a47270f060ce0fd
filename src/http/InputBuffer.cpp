/*
 * Serves lines and byte runs from one fixed buffer, refilled only once fully consumed, so ReadLine
 * and ReadSome can be mixed, each continuing where the other stopped.
 */
#include "http/InputBuffer.h"

#include <algorithm>
#include <cstring>

#include "http/PostFailure.h"

namespace corvale::http {

bool InputBuffer::Fill() {
  begin_ = 0;
  end_ = source_.Read(buffer_, sizeof buffer_);
  return end_ > 0;
}

std::optional<std::string> InputBuffer::ReadLine() {
  std::string line;
  for (;;) {
    if (begin_ == end_ && !Fill()) return std::nullopt;
    const char* start = buffer_ + begin_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    // Without an LF the rest of the buffer joins the line and the loop refills, so one line may
    // span many reads.
    const std::size_t taken = lf ? static_cast<std::size_t>(lf - start) : end_ - begin_;
    line.append(start, taken);
    begin_ += taken + (lf ? 1 : 0);
    // One byte of slack for the CR that may still come before the LF.
    if (line.size() > kMaxLineLength + 1) throw PostFailure("Max line length exceeded.");
    if (lf) break;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineLength) throw PostFailure("Max line length exceeded.");
  for (char& c : line)
    if (static_cast<unsigned char>(c) > 127) c = '?';
  return line;
}

std::size_t InputBuffer::ReadSome(std::size_t size, std::string& out) {
  if (size == 0) return 0;
  if (begin_ == end_ && !Fill()) return 0;
  const std::size_t n = std::min(size, end_ - begin_);
  out.append(buffer_ + begin_, n);
  begin_ += n;
  return n;
}

}  // namespace corvale::http
