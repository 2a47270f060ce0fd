/*
 * Makes a loopback TCP port that takes no more connections. A listener with backlog 0 never
 * accepts, and non-blocking connections are made to it until one does not complete within 500 ms.
 * The listener and every filler stay open in Sockets for the object's life, which keeps the queue
 * full; the default destructor closes them.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/FileDescriptorPosix.h"
#include "support/SwallowingPort.h"

namespace corvale::test {

struct SwallowingPort::Sockets {
  FileDescriptor listener;
  std::vector<FileDescriptor> fillers;
};

SwallowingPort::SwallowingPort() : sockets_(std::make_unique<Sockets>()) {
  sockets_->listener = FileDescriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int listener = sockets_->listener.Get();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Binding to port 0 lets the system choose a free port, which getsockname then reads back into
  // addr.
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 0) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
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
    sockets_->fillers.push_back(std::move(filler));
    // No completion within 500 ms means the queue is full; this filler was kept, so its request
    // stays pending.
    if (ready == 0) return;
  }
  throw std::runtime_error("the listening queue never filled");
}

SwallowingPort::~SwallowingPort() = default;

}  // namespace corvale::test
