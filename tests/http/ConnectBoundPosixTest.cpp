// A host that never answers the connection request: the post gives up after
// its connect bound with the time-out text, not after the system's own retries
// (about two minutes). The silent host is a loopback listener whose queue is
// full, so the kernel drops every further request unanswered.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/FormPost.h"
#include "rtl/FileDescriptor.h"

namespace corvale::http {
namespace {

// Listens on 127.0.0.1 with the smallest backlog and never accepts; filled
// with connections until one is left waiting, after which the kernel drops
// every new connection request.
class SwallowingPort {
 public:
  SwallowingPort() : listen_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (!listen_.Valid() || bind(listen_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) ||
        listen(listen_.Get(), 0) != 0 ||
        getsockname(listen_.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error(std::string("cannot listen on loopback: ") + std::strerror(errno));
    port_ = ntohs(addr.sin_port);
    // Non-blocking fillers: the first whose connection does not complete
    // shows that the queue is full.
    for (int i = 0; i < 64; ++i) {
      FileDescriptor filler(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (!filler.Valid()) throw std::runtime_error("cannot open a socket");
      if (connect(filler.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
          errno != EINPROGRESS)
        throw std::runtime_error(std::string("filler cannot connect: ") + std::strerror(errno));
      pollfd p{filler.Get(), POLLOUT, 0};
      const int ready = poll(&p, 1, 500);
      fillers_.push_back(std::move(filler));
      if (ready == 0) return;
    }
    throw std::runtime_error("the listening queue never filled");
  }
  int Port() const { return port_; }

 private:
  FileDescriptor listen_;
  std::vector<FileDescriptor> fillers_;
  int port_ = 0;
};

// The default bound is that of Windows' own stack, 21 seconds.
TEST(ConnectBound, SilentHostTimesOutAtTheBound) {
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
