// No <windows.h> of its own: <winsock2.h> includes it in the way Winsock 2
// needs, without the old Winsock 1 declarations.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iterator>
#include <memory>
#include <string>

#include "rtl/ResolveIpv4.h"
#include "rtl/Text.h"
#include "rtl/WideTextWindows.h"

namespace corvale {
namespace {

// Owns the process's use of Winsock: started before the first socket or
// look-up, cleaned up when the program ends.
class WinsockUse final {
 public:
  WinsockUse() {
    WSADATA data{};
    error_ = WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUse() {
    if (error_ == 0) WSACleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  int Error() const { return error_; }

 private:
  int error_ = 0;
};

struct AddrInfoFreer {
  void operator()(ADDRINFOW* a) const { FreeAddrInfoW(a); }
};

}  // namespace

int StartNetwork() {
  // Function-local, so that it starts on first use, once, also when threads
  // race to it, and is cleaned up at exit after everything that used it.
  static const WinsockUse winsock;
  return winsock.Error();
}

Ipv4Lookup ResolveIpv4(const std::string& host) {
  if (const int error = StartNetwork(); error != 0) return {std::nullopt, NetworkErrorText(error)};
  if (SameTextAscii(host, "localhost")) return {htonl(INADDR_LOOPBACK), ""};
  // The wide look-up: the program's text is UTF-8, which the narrow one would
  // read in the ANSI code page; a name that is no UTF-8 names no host.
  // Windows answers an empty name with the machine's own addresses; it names
  // no host either, as on Linux.
  const std::optional<std::wstring> name = WideFromWellFormedUtf8(host);
  if (!name || name->empty()) return {std::nullopt, NetworkErrorText(WSAHOST_NOT_FOUND)};
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  const int rc = GetAddrInfoW(name->c_str(), nullptr, &hints, &found);
  const std::unique_ptr<ADDRINFOW, AddrInfoFreer> owner(found);
  if (rc != 0) return {std::nullopt, NetworkErrorText(rc)};
  if (found == nullptr) return {std::nullopt, "no IPv4 address"};
  return {reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr, ""};
}

std::string NetworkErrorText(int code) {
  wchar_t buffer[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), 0, buffer,
                                static_cast<DWORD>(std::size(buffer)), nullptr);
  // The system's texts end with a line break, sometimes after a blank.
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                        buffer[length - 1] == L' ' || buffer[length - 1] == L'\t'))
    --length;
  std::string text = Utf8FromWide(std::wstring_view(buffer, length));
  if (text.empty()) text = "Unknown error " + std::to_string(code);
  // Shown after the error number as a sentence of its own.
  if (text.back() != '.') text += '.';
  return text;
}

}  // namespace corvale
