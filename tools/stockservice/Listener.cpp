#include "stockservice/Listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "rtl/WaitPosix.h"

namespace corvale::stockservice {

Listener::Listener(const std::string& address, int port)
    : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
  const auto fail = [&](const char* what) {
    throw std::runtime_error(std::string("cannot ") + what + " " + address + ":" +
                             std::to_string(port) + ": " + std::strerror(errno));
  };
  if (!fd_.Valid()) fail("open a socket for");
  // A restart on the same port must not wait for the last run's connections
  // to leave TIME_WAIT.
  const int on = 1;
  setsockopt(fd_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    errno = EINVAL;
    fail("listen on");
  }
  if (bind(fd_.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) fail("bind");
  if (listen(fd_.Get(), 16) != 0) fail("listen on");
  socklen_t len = sizeof addr;
  if (getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    fail("read the port of");
  port_ = ntohs(addr.sin_port);
}

std::optional<FileDescriptor> Listener::Accept(int stopFd) {
  for (;;) {
    if (WaitFor(fd_.Get(), POLLIN, stopFd, Clock::time_point::max()) != WaitResult::kReady)
      return std::nullopt;
    FileDescriptor client(accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (client.Valid()) return client;
    // A client that gave up between poll and accept must not end the
    // service. Out of descriptors, the pending client stays queued and poll
    // would report it at once: pause rather than spin.
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      if (WaitFor(stopFd, POLLIN, stopFd, Clock::now() + std::chrono::milliseconds(200)) ==
          WaitResult::kStopped)
        return std::nullopt;
    }
  }
}

}  // namespace corvale::stockservice
