#pragma once
// The address a post connects to, the same on every system.

#include <cstdint>
#include <string>

namespace corvale::http {

// The IPv4 address of `host` in network byte order ("localhost" in any
// letter case is 127.0.0.1 without a look-up). Throws PostFailure "Socket
// Error # 11001" CR LF "Host not found." when there is none, and for a name
// no DNS name can be (empty, or holding blanks, control characters or bytes
// above 127, a NUL above all, which would reach the resolver cut short).
std::uint32_t HostAddress(const std::string& host);

}  // namespace corvale::http
