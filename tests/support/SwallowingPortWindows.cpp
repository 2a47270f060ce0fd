#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Network.h"
#include "support/SwallowingPort.h"

namespace corvale::test {
namespace {

// Owns one Winsock socket.
class TestSocket {
 public:
  TestSocket() : s_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    if (s_ == INVALID_SOCKET)
      throw std::runtime_error("cannot open a socket: " + std::to_string(WSAGetLastError()));
  }
  ~TestSocket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  TestSocket(TestSocket&& other) noexcept : s_(std::exchange(other.s_, INVALID_SOCKET)) {}
  TestSocket(const TestSocket&) = delete;
  TestSocket& operator=(const TestSocket&) = delete;
  SOCKET Get() const { return s_; }

 private:
  SOCKET s_;
};

}  // namespace

struct SwallowingPort::Sockets {
  TestSocket listener;
  std::vector<TestSocket> fillers;
};

SwallowingPort::SwallowingPort() {
  if (StartNetwork() != 0) throw std::runtime_error("Winsock does not start");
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
    TestSocket filler;
    u_long nonBlocking = 1;
    ioctlsocket(filler.Get(), FIONBIO, &nonBlocking);
    if (connect(filler.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
      throw std::runtime_error("filler cannot connect: " + std::to_string(WSAGetLastError()));
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(filler.Get(), &writable);
    timeval wait{0, 500000};
    const int ready = select(0, nullptr, &writable, nullptr, &wait);
    sockets_->fillers.push_back(std::move(filler));
    if (ready == 0) return;
  }
  throw std::runtime_error("the listening queue never filled");
}

SwallowingPort::~SwallowingPort() = default;

}  // namespace corvale::test
