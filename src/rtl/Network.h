#pragma once
// What every network user of the program shares: the system's network layer
// readied once, an address as text (the error texts: SystemErrorText.h).

#include <cstdint>
#include <cstring>
#include <string>

namespace corvale {

// Readies the system's network layer for sockets and look-ups, once for the
// whole process (Windows wants Winsock started first; Linux needs nothing):
// 0, or the system's error number when it cannot be readied. ResolveIpv4
// calls it itself.
int StartNetwork();

// `address` (network byte order) as dotted decimal text, "192.0.2.7". Plain
// code rather than the system's formatter, so that the callers that hand the
// address on as text need no system header.
inline std::string Ipv4Text(std::uint32_t address) {
  // Network byte order is the order of the bytes in memory, whatever the
  // processor's own order.
  unsigned char bytes[4];
  std::memcpy(bytes, &address, sizeof bytes);
  return std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' +
         std::to_string(bytes[2]) + '.' + std::to_string(bytes[3]);
}

}  // namespace corvale
