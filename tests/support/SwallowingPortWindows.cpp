/*
 * The Winsock form of SwallowingPort. Winsock is started, and a listener with backlog 0 that never
 * accepts gets a loopback port chosen by the system. Non-blocking connections then fill its queue
 * until one stays unconnected for 500 ms. Sockets keeps the listener and fillers open until the
 * object goes.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Network.h"
#include "rtl/SocketHandleWindows.h"
#include "support/SwallowingPort.h"

namespace corvale::test {
namespace {

// A new socket; throws when there is none.
SocketHandle NewSocket() {
  SocketHandle s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s.Valid())
    throw std::runtime_error("cannot open a socket: " + std::to_string(WSAGetLastError()));
  return s;
}

}  // namespace

struct SwallowingPort::Sockets {
  SocketHandle listener = NewSocket();
  std::vector<SocketHandle> fillers;
};

SwallowingPort::SwallowingPort() {
  if (StartNetwork() != 0) throw std::runtime_error("Winsock does not start");
  // Made only after Winsock starts, since creating Sockets opens the listener through NewSocket.
  sockets_ = std::make_unique<Sockets>();
  const SOCKET listener = sockets_->listener.Get();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 0) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot listen on loopback: " + std::to_string(WSAGetLastError()));
  port_ = ntohs(addr.sin_port);
  // Non-blocking fillers: the first whose connection does not complete
  // shows that the queue is full.
  for (int i = 0; i < 64; ++i) {
    SocketHandle filler = NewSocket();
    u_long nonBlocking = 1;
    ioctlsocket(filler.Get(), FIONBIO, &nonBlocking);
    // WSAEWOULDBLOCK is how a non-blocking connect reports that it is under way.
    if (connect(filler.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
      throw std::runtime_error("filler cannot connect: " + std::to_string(WSAGetLastError()));
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(filler.Get(), &writable);
    timeval wait{0, 500000};
    // Winsock ignores select's first argument; the wait is 0 s plus 500000 µs, that is 500 ms, and
    // a result of 0 means this filler never connected.
    const int ready = select(0, nullptr, &writable, nullptr, &wait);
    sockets_->fillers.push_back(std::move(filler));
    if (ready == 0) return;
  }
  throw std::runtime_error("the listening queue never filled");
}

SwallowingPort::~SwallowingPort() = default;

}  // namespace corvale::test
