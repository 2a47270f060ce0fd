#include "http/Reply.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/BodyText.h"
#include "http/InputBuffer.h"
#include "http/PostFailure.h"
#include "rtl/Hex.h"
#include "rtl/StrToInt.h"
#include "rtl/Text.h"

namespace corvale::http {
namespace {

struct Head {
  std::string statusLine;
  int status = -1;
  std::string contentType;
  std::string transferEncoding;
  std::optional<std::uint64_t> contentLength;
};

// The second blank-separated word of the status line as an integer, -1 when
// there is none or it is not a number.
int StatusCode(std::string_view line) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return -1;
  const std::string_view rest = line.substr(first + 1);
  return TryStrToInt(rest.substr(0, rest.find(' '))).value_or(-1);
}

// A decimal Content-Length; nothing when it is not one (the body then runs
// to the close).
std::optional<std::uint64_t> Length(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty() || t.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
  return UpperAscii(text).find(UpperAscii(word)) != std::string::npos;
}

class ReplyReader {
 public:
  ReplyReader(ByteSource& source, const PostOptions& options) : in_(source), options_(options) {}

  std::string Read() {
    Head head = ReadHead();
    while (head.status == 100) head = ReadHead();
    const bool success = head.status >= 200 && head.status <= 299;
    if (success) {
      if (head.status == 204) return "";
      std::string body;
      if (!ReadBody(head, body)) throw PostFailure("Response body too large.");
      return BodyText(body, CharsetOf(head.contentType));
    }
    // The body of a refused post says nothing the caller uses; it is read
    // only so the service sees its reply taken, and giving up on it early
    // (too long, too slow) cannot change the answer.
    if (MayHaveBody(head.status)) {
      try {
        std::string ignored;
        ReadBody(head, ignored, /*discard=*/true);
      } catch (const PostFailure&) {
      }
    }
    return head.statusLine + " - ";
  }

 private:
  // Replies that HTTP defines without a body; waiting for one would only
  // stall until the time-out.
  static bool MayHaveBody(int status) {
    return !(status >= 100 && status <= 199) && status != 204 && status != 304;
  }

  std::string Line() {
    std::optional<std::string> line = in_.ReadLine();
    if (!line) throw PostFailure("Connection Closed Gracefully.");
    headerBytes_ += line->size() + 2;
    if (headerBytes_ > options_.maxHeaderBytes) throw PostFailure("Response header too large.");
    return std::move(*line);
  }

  Head ReadHead() {
    Head head;
    head.statusLine = Line();
    head.status = StatusCode(head.statusLine);
    for (std::string line = Line(); !line.empty(); line = Line()) {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = Trim(std::string_view(line).substr(0, colon));
      const std::string value = Trim(std::string_view(line).substr(colon + 1));
      // The first of repeated headers counts.
      if (SameTextAscii(name, "Content-Type") && head.contentType.empty())
        head.contentType = value;
      else if (SameTextAscii(name, "Transfer-Encoding") && head.transferEncoding.empty())
        head.transferEncoding = value;
      else if (SameTextAscii(name, "Content-Length") && !head.contentLength)
        head.contentLength = Length(value);
    }
    return head;
  }

  // Reads the body into `body` (or drops it, when `discard`); false when more
  // than maxBodyBytes of it arrive. A close of the connection ends the body.
  // Only bytes received count against the limit: a length announced by
  // Content-Length or a chunk size is a promise the service need not keep,
  // and a short confirmation under a large one is still a confirmation.
  bool ReadBody(const Head& head, std::string& body, bool discard = false) {
    Sink sink{body, discard, options_.maxBodyBytes};
    if (ContainsNoCase(head.transferEncoding, "chunked")) return ReadChunked(sink);
    return ReadUpTo(sink, head.contentLength.value_or(UINT64_MAX));
  }

  struct Sink {
    std::string& body;
    bool discard;
    std::size_t limit;
    std::uint64_t total = 0;
  };

  // Moves up to `count` bytes into the sink; false when the sink overflows.
  // Stops early, returning true, when the connection closes.
  bool ReadUpTo(Sink& sink, std::uint64_t count) {
    std::uint64_t left = count;
    while (left > 0) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 16));
      const std::size_t got = in_.ReadSome(want, sink.body);
      if (got == 0) return true;
      left -= got;
      sink.total += got;
      if (sink.total > sink.limit) return false;
      if (sink.discard) sink.body.clear();
    }
    return true;
  }

  bool ReadChunked(Sink& sink) {
    for (;;) {
      std::optional<std::string> sizeLine = in_.ReadLine();
      if (!sizeLine) return true;
      const std::uint64_t size = ChunkSize(*sizeLine);
      if (size == 0) break;
      if (!ReadUpTo(sink, size)) return false;
      // The CR LF that closes the chunk's data.
      if (!in_.ReadLine()) return true;
    }
    // Trailer headers, up to the empty line; they change nothing here.
    for (std::optional<std::string> line = in_.ReadLine(); line && !line->empty();
         line = in_.ReadLine()) {
    }
    return true;
  }

  // The hexadecimal size at the start of a chunk-size line; extensions after
  // ";" are ignored. More digits than any body needs stop adding to the size,
  // so it cannot overflow; the limit applies to the bytes that follow.
  static std::uint64_t ChunkSize(std::string_view line) {
    const std::string digits = Trim(line.substr(0, line.find(';')));
    if (digits.empty()) throw PostFailure("Invalid chunk size in reply.");
    std::uint64_t value = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) throw PostFailure("Invalid chunk size in reply.");
      value = value < (std::uint64_t{1} << 48) ? value * 16 + static_cast<std::uint64_t>(d) : value;
    }
    return value;
  }

  InputBuffer in_;
  const PostOptions& options_;
  std::size_t headerBytes_ = 0;
};

}  // namespace

std::string ReadReply(ByteSource& source, const PostOptions& options) {
  return ReplyReader(source, options).Read();
}

}  // namespace corvale::http
