// No <windows.h> of its own: <winsock2.h> includes it in the way Winsock 2
// needs, without the old Winsock 1 declarations.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "http/HostAddress.h"
#include "http/PostFailure.h"
#include "http/Socket.h"
#include "http/SocketError.h"
#include "rtl/Network.h"
#include "rtl/SocketHandleWindows.h"

namespace corvale::http {
namespace {

sockaddr_in Resolve(const std::string& host, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = HostAddress(host);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  return addr;
}

// Waits for `events` on `s` for at most `timeoutMs` (negative: no limit);
// false on time-out. Winsock waits are never cut short by signals, so one
// call is the whole wait.
bool Ready(SOCKET s, short events, int timeoutMs) {
  WSAPOLLFD p{};
  p.fd = s;
  p.events = events;
  const int r = WSAPoll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
  if (r == SOCKET_ERROR) ThrowSocketError(WSAGetLastError());
  return r > 0;
}

// The outcome of a connection attempt in progress: 0 once it is made, the
// system's error when it failed, WSAETIMEDOUT when `timeoutMs` passed first.
// select rather than WSAPoll: before Windows 10 version 2004 (so on Server
// 2016 and 2019) WSAPoll never reports a failed attempt, and a refusal would
// wait out the whole bound; select puts it into the exception set.
int ConnectOutcome(SOCKET s, int timeoutMs) {
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int r = select(0, nullptr, &writable, &failed, timeoutMs < 0 ? nullptr : &limit);
  if (r == SOCKET_ERROR) return WSAGetLastError();
  if (r == 0) return WSAETIMEDOUT;
  int err = 0;
  int len = sizeof err;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
    return WSAGetLastError();
  // A failure that left no error behind is still no connection.
  if (err == 0 && FD_ISSET(s, &failed)) return WSAENOTCONN;
  return err;
}

}  // namespace

struct Socket::Handle {
  SocketHandle socket;
};

Socket::Socket(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Socket::Socket(Socket&&) noexcept = default;
Socket& Socket::operator=(Socket&&) noexcept = default;
Socket::~Socket() = default;

Socket Socket::Connect(const std::string& host, int port, int timeoutMs) {
  if (const int err = StartNetwork(); err != 0) ThrowSocketError(err);
  const sockaddr_in addr = Resolve(host, port);
  // Not inherited: a program the run starts must not keep the connection open.
  SocketHandle owned(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  if (!owned.Valid()) ThrowSocketError(WSAGetLastError());
  const SOCKET s = owned.Get();
  // Non-blocking, so that the wait for the connection is bounded here and
  // every send and receive waits only as long as its own bound.
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) ThrowSocketError(WSAGetLastError());
  if (connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = WSAGetLastError();
    if (err != WSAEWOULDBLOCK) ThrowSocketError(err);
    if (const int outcome = ConnectOutcome(s, timeoutMs); outcome != 0) ThrowSocketError(outcome);
  }
  return Socket(std::make_unique<Handle>(Handle{std::move(owned)}));
}

void Socket::SendAll(std::string_view bytes, int timeoutMs) {
  const SOCKET s = handle_->socket.Get();
  while (!bytes.empty()) {
    if (!Ready(s, POLLWRNORM, timeoutMs)) throw PostFailure("Write timed out.");
    const int chunk = bytes.size() < INT_MAX ? static_cast<int>(bytes.size()) : INT_MAX;
    const int n = send(s, bytes.data(), chunk, 0);
    if (n == SOCKET_ERROR) {
      const int err = WSAGetLastError();
      if (err == WSAEWOULDBLOCK) continue;
      ThrowSocketError(err);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::size_t Socket::Receive(char* buffer, std::size_t size, int timeoutMs) {
  const SOCKET s = handle_->socket.Get();
  const int chunk = size < INT_MAX ? static_cast<int>(size) : INT_MAX;
  for (;;) {
    if (!Ready(s, POLLRDNORM, timeoutMs)) throw PostFailure("Read timed out.");
    const int n = recv(s, buffer, chunk, 0);
    if (n != SOCKET_ERROR) return static_cast<std::size_t>(n);
    const int err = WSAGetLastError();
    if (err != WSAEWOULDBLOCK) ThrowSocketError(err);
  }
}

}  // namespace corvale::http
