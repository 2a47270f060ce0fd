#pragma once
// The one look-up of a host name, for the database server and the stock
// service alike: IPv4 only, since neither connection is ever tried over IPv6.

#include <cstdint>
#include <optional>
#include <string>

namespace corvale {

struct Ipv4Lookup {
  std::optional<std::uint32_t> address;  // network byte order, as in in_addr
  std::string failure;  // when there is none: the resolver's text, or "no IPv4 address"
};

// "localhost" in any letter case is 127.0.0.1 without a look-up, so that it
// never depends on the hosts file; any other host is the system's first IPv4
// address for it (a dotted address is taken as it stands).
Ipv4Lookup ResolveIpv4(const std::string& host);

}  // namespace corvale
