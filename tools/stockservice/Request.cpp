/*
 * Reads one HTTP/1.x request from an InputBuffer: the request line, header lines up to the empty
 * line, and then a body of exactly Content-Length bytes. Each malformed or oversized part throws
 * Refusal with the status the answer should carry, which lets the caller turn parse errors into
 * answers. A client that closes before sending any line yields no request rather than an error.
 * The header count and body size are bounded by RequestLimits.
 */
#include "stockservice/Request.h"

#include <charconv>

#include "http/PostFailure.h"
#include "rtl/Text.h"

namespace corvale::stockservice {
namespace {

// A token as RFC 9110 defines it (method and header names).
bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes 0 to 32 and 127 to 255 exclude controls, space and non-ASCII; the string lists the
    // delimiters a token may not contain.
    if (u <= 32 || u >= 127 ||
        std::string_view("\"(),/:;<=>?@[\\]{}").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

std::string ReadLineOrRefuse(http::InputBuffer& in, bool& closed) {
  try {
    std::optional<std::string> line = in.ReadLine();
    // closed marks end of input without a line, which is kept apart from an empty line that ends
    // the headers.
    closed = !line;
    return line.value_or("");
  } catch (const http::PostFailure&) {
    throw Refusal(431, "a request line or header line is longer than " +
                           std::to_string(http::InputBuffer::kMaxLineLength) + " characters");
  }
}

void ParseRequestLine(const std::string& line, Request& out) {
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  // first == last means a single space, as in "GET /". In "GET / HTTP/1.1", first is 3 and last is
  // 5, so the target is "/".
  if (first == std::string::npos || first == last)
    throw Refusal(400, "the request line is not METHOD TARGET VERSION");
  out.method = line.substr(0, first);
  out.target = line.substr(first + 1, last - first - 1);
  out.version = line.substr(last + 1);
  // Extra spaces leave a target that is empty or contains a space, so "GET  HTTP/1.1" (two spaces)
  // is refused.
  if (!IsToken(out.method) || out.target.empty() || out.target.find(' ') != std::string::npos)
    throw Refusal(400, "the request line is not METHOD TARGET VERSION");
  if (out.version != "HTTP/1.0" && out.version != "HTTP/1.1")
    throw Refusal(505, "only HTTP/1.0 and HTTP/1.1 are served, not " + out.version);
}

std::size_t BodyLength(const Request& r, const RequestLimits& limits) {
  // Any Transfer-Encoding is refused, so chunked bodies are never read; 411 asks the client for a
  // length instead.
  if (r.Header("Transfer-Encoding"))
    throw Refusal(411, "a body must come with Content-Length (no Transfer-Encoding)");
  std::optional<std::size_t> length;
  for (const auto& [name, value] : r.headers) {
    if (!SameTextAscii(name, "Content-Length")) continue;
    std::size_t n = 0;
    const char* end = value.data() + value.size();
    auto [stop, ec] = std::from_chars(value.data(), end, n);
    // Digits only (from_chars stops at a sign or anything else); two
    // different lengths could each be believed by some part of a chain.
    if (value.empty() || stop != end || (length && *length != n))
      throw Refusal(400, "Content-Length is not one whole number");
    // On overflow, from_chars still consumes every digit and leaves n at 0, so the checks above
    // pass, unless an earlier length differs, and it is reported here as too large.
    if (ec == std::errc::result_out_of_range || n > limits.maxBodyBytes)
      throw Refusal(413,
                    "the body is larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
    // Repeated Content-Length headers with equal values are accepted as one.
    length = n;
  }
  return length.value_or(0);
}

}  // namespace

std::optional<std::string> Request::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (SameTextAscii(n, name)) return v;
  return std::nullopt;
}

std::optional<Request> ReadRequest(http::InputBuffer& in, const std::function<void()>& sendContinue,
                                   const RequestLimits& limits) {
  Request r;
  bool closed = false;
  std::string line = ReadLineOrRefuse(in, closed);
  // End of input before any line means the client connected and left without asking anything.
  if (closed) return std::nullopt;
  // An empty line or two before the request line are tolerated (RFC 9112, 2.2).
  for (int skipped = 0; line.empty() && skipped < 2; ++skipped) {
    line = ReadLineOrRefuse(in, closed);
    if (closed) throw Refusal(400, "the client closed before the request line");
  }
  ParseRequestLine(line, r);

  for (;;) {
    line = ReadLineOrRefuse(in, closed);
    if (closed) throw Refusal(400, "the client closed before the end of the headers");
    if (line.empty()) break;
    // The count is checked before adding, so at most maxHeaders lines are kept.
    if (r.headers.size() >= limits.maxHeaders)
      throw Refusal(431, "more than " + std::to_string(limits.maxHeaders) + " header lines");
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || !IsToken(std::string_view(line).substr(0, colon)))
      throw Refusal(400, "a header line is not NAME: VALUE");
    r.headers.emplace_back(line.substr(0, colon), Trim(std::string_view(line).substr(colon + 1)));
  }

  const std::size_t length = BodyLength(r, limits);
  // The interim 100 answer goes out only for HTTP/1.1 with a non-empty body, and before any body
  // byte is read.
  if (length > 0 && r.version == "HTTP/1.1") {
    if (auto expect = r.Header("Expect"); expect && SameTextAscii(*expect, "100-continue"))
      sendContinue();
  }
  // ReadSome is asked only for the bytes still missing; 0 means the client closed before the
  // announced length arrived.
  while (r.body.size() < length) {
    if (in.ReadSome(length - r.body.size(), r.body) == 0)
      throw Refusal(400, "the body ended after " + std::to_string(r.body.size()) + " of the " +
                             std::to_string(length) + " bytes announced");
  }
  return r;
}

}  // namespace corvale::stockservice
