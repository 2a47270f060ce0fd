/*
 * Resolves a host name to one IPv4 address through getaddrinfo, asking only for IPv4 stream
 * results and taking the first; localhost is answered without a look-up.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

#include "rtl/ResolveIpv4.h"
#include "rtl/Text.h"

namespace corvale {
namespace {

struct AddrInfoFreer {
  void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

}  // namespace

Ipv4Lookup ResolveIpv4(const std::string& host) {
  if (SameTextAscii(host, "localhost")) return {htonl(INADDR_LOOPBACK), ""};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // Holding the list from here frees it on every return; when the look-up fails, found stays null
  // and nothing is freed.
  const std::unique_ptr<addrinfo, AddrInfoFreer> owner(found);
  if (rc != 0) return {std::nullopt, gai_strerror(rc)};
  if (found == nullptr) return {std::nullopt, "no IPv4 address"};
  return {reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr, ""};
}

}  // namespace corvale
