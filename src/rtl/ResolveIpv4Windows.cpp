// No <windows.h> of its own: <winsock2.h> includes it in the way Winsock 2
// needs, without the old Winsock 1 declarations.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <string>

#include "rtl/Network.h"
#include "rtl/ResolveIpv4.h"
#include "rtl/SystemErrorText.h"
#include "rtl/Text.h"
#include "rtl/WideTextWindows.h"

namespace corvale {
namespace {

struct AddrInfoFreer {
  void operator()(ADDRINFOW* a) const { FreeAddrInfoW(a); }
};

}  // namespace

Ipv4Lookup ResolveIpv4(const std::string& host) {
  if (const int error = StartNetwork(); error != 0) return {std::nullopt, SystemErrorText(error)};
  if (SameTextAscii(host, "localhost")) return {htonl(INADDR_LOOPBACK), ""};
  // The wide look-up: the program's text is UTF-8, which the narrow one would
  // read in the ANSI code page; a name that is no UTF-8 names no host.
  // Windows answers an empty name with the machine's own addresses; it names
  // no host either, as on Linux.
  const std::optional<std::wstring> name = WideFromWellFormedUtf8(host);
  if (!name || name->empty()) return {std::nullopt, SystemErrorText(WSAHOST_NOT_FOUND)};
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  const int rc = GetAddrInfoW(name->c_str(), nullptr, &hints, &found);
  const std::unique_ptr<ADDRINFOW, AddrInfoFreer> owner(found);
  if (rc != 0) return {std::nullopt, SystemErrorText(rc)};
  if (found == nullptr) return {std::nullopt, "no IPv4 address"};
  return {reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr, ""};
}

}  // namespace corvale
