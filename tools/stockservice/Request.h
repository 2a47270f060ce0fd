#pragma once
// Reading one HTTP/1.0 or HTTP/1.1 request whose body, if any, is announced
// by Content-Length (what a form post sends).

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/InputBuffer.h"

namespace corvale::stockservice {

struct Request {
  std::string method;
  std::string target;                                        // as received
  std::string version;                                       // "HTTP/1.0" or "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
  std::string body;

  // The first header named `name` (any letter case), nothing when absent.
  std::optional<std::string> Header(std::string_view name) const;
};

// A request the service answers with `status` instead of reading it; the
// message says why.
class Refusal : public std::runtime_error {
 public:
  Refusal(int status, const std::string& reason) : std::runtime_error(reason), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

struct RequestLimits {
  std::size_t maxBodyBytes = 64 * 1024;  // a form post of five fields is about 100 bytes
  std::size_t maxHeaders = 100;
};

// Reads the next request from `in`. Nothing when the client closes before
// sending a byte (a port probe, say). `sendContinue` is called once before
// the body is read when the client asked to wait for "100 Continue". Throws
// Refusal for a request that is malformed, incomplete or too large, and
// whatever the source throws.
std::optional<Request> ReadRequest(http::InputBuffer& in, const std::function<void()>& sendContinue,
                                   const RequestLimits& limits = {});

}  // namespace corvale::stockservice
