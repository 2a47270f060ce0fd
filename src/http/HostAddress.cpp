/*
 * Resolves a host name to an IPv4 address, rejects names that cannot be DNS names before any
 * look-up, and reports every miss as the host-not-found socket error.
 */
#include "http/HostAddress.h"

#include <optional>

#include "http/SocketError.h"
#include "rtl/ResolveIpv4.h"

namespace corvale::http {
namespace {

bool PlausibleHostName(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    const auto u = static_cast<unsigned char>(c);
    // Blanks, every control byte including NUL, DEL, and bytes above 127 all fail the name.
    if (u <= 32 || u >= 127) return false;
  }
  return true;
}

}  // namespace

std::uint32_t HostAddress(const std::string& host) {
  std::optional<std::uint32_t> found;
  if (PlausibleHostName(host)) found = ResolveIpv4(host).address;
  if (!found) ThrowSocketError(kHostNotFound);
  return *found;
}

}  // namespace corvale::http
