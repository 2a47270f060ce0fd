// A host that never answers the connection request: the post gives up after
// its connect bound with the time-out text (Windows). The silent host is a
// loopback listener whose queue is full; under Wine the sockets are the
// Linux kernel's, which then drops every further request unanswered.

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/FormPost.h"

namespace corvale::http {
namespace {

// Listens on 127.0.0.1 with the smallest backlog and never accepts; filled
// with connections until one is left waiting.
class SwallowingPort {
 public:
  SwallowingPort() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    if (listen_ == INVALID_SOCKET ||
        bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_, 0) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on loopback: " + std::to_string(WSAGetLastError()));
    port_ = ntohs(addr.sin_port);
    // Non-blocking fillers: the first whose connection does not complete
    // shows that the queue is full.
    for (int i = 0; i < 64; ++i) {
      SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      if (filler == INVALID_SOCKET) throw std::runtime_error("cannot open a socket");
      fillers_.push_back(filler);
      u_long nonBlocking = 1;
      ioctlsocket(filler, FIONBIO, &nonBlocking);
      if (connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
          WSAGetLastError() != WSAEWOULDBLOCK)
        throw std::runtime_error("filler cannot connect: " + std::to_string(WSAGetLastError()));
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(filler, &writable);
      timeval wait{0, 500000};
      if (select(0, nullptr, &writable, nullptr, &wait) == 0) return;
    }
    throw std::runtime_error("the listening queue never filled");
  }
  ~SwallowingPort() {
    for (SOCKET s : fillers_) closesocket(s);
    closesocket(listen_);
    WSACleanup();
  }
  SwallowingPort(const SwallowingPort&) = delete;
  SwallowingPort& operator=(const SwallowingPort&) = delete;
  int Port() const { return port_; }

 private:
  SOCKET listen_ = INVALID_SOCKET;
  std::vector<SOCKET> fillers_;
  int port_ = 0;
};

// The default bound is that of Windows' own stack, 21 seconds.
TEST(ConnectBoundWindows, SilentHostTimesOutAtTheBound) {
  PostOptions quick;
  quick.connectTimeoutMs = 1500;
  const struct {
    const char* name;
    PostOptions options;
    int boundMs;
  } cases[] = {{"1.5 s", quick, 1500}, {"default", PostOptions{}, 21000}};
  for (const auto& c : cases) {
    SwallowingPort silent;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PostForm("http://127.0.0.1:" + std::to_string(silent.Port()) + "/stock",
                       {"quantity=3"}, c.options),
              "Socket Error # 10060\r\nConnection timed out.")
        << c.name;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    // Loose on purpose: what matters is the bound, not the system's two minutes.
    EXPECT_GE(took, c.boundMs - 1000) << c.name;
    EXPECT_LT(took, 60000) << c.name;
  }
}

}  // namespace
}  // namespace corvale::http
