#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <system_error>
#include <utility>

#include "http/HostAddress.h"
#include "http/PostFailure.h"
#include "http/Socket.h"
#include "http/SocketError.h"
#include "rtl/FileDescriptorPosix.h"
#include "rtl/WaitPosix.h"

namespace corvale::http {
namespace {

// errno as the post's failure: refused and timed out by the numbers the
// shop's tools know.
[[noreturn]] void ThrowSocketErrno(int err) {
  ThrowSocketError(err == ECONNREFUSED ? kConnectionRefused
                   : err == ETIMEDOUT  ? kConnectionTimedOut
                                       : err);
}

sockaddr_in Resolve(const std::string& host, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = HostAddress(host);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  return addr;
}

// Waits for `events` on `fd` for at most `timeoutMs`; false on time-out.
bool Ready(int fd, short events, int timeoutMs) {
  try {
    return WaitFor(fd, events, -1, DeadlineIn(timeoutMs)) == WaitResult::kReady;
  } catch (const std::system_error& e) {
    ThrowSocketErrno(e.code().value());
  }
}

}  // namespace

struct Socket::Handle {
  FileDescriptor fd;
};

Socket::Socket(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Socket::Socket(Socket&&) noexcept = default;
Socket& Socket::operator=(Socket&&) noexcept = default;
Socket::~Socket() = default;

Socket Socket::Connect(const std::string& host, int port, int timeoutMs) {
  const sockaddr_in addr = Resolve(host, port);
  // Non-blocking, so that the wait for the connection is bounded here: a
  // blocking connect to a host that drops the request waits through all of
  // the system's retries. Sending and receiving wait with poll anyway.
  FileDescriptor owned(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!owned.Valid()) ThrowSocketErrno(errno);
  const int fd = owned.Get();
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // An interrupted connect goes on in the background like one in progress;
    // wait for its outcome rather than starting a second attempt.
    if (errno != EINPROGRESS && errno != EINTR) ThrowSocketErrno(errno);
    if (!Ready(fd, POLLOUT, timeoutMs)) ThrowSocketErrno(ETIMEDOUT);
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) ThrowSocketErrno(errno);
    if (err != 0) ThrowSocketErrno(err);
  }
  return Socket(std::make_unique<Handle>(Handle{std::move(owned)}));
}

void Socket::SendAll(std::string_view bytes, int timeoutMs) {
  const int fd = handle_->fd.Get();
  while (!bytes.empty()) {
    if (!Ready(fd, POLLOUT, timeoutMs)) throw PostFailure("Write timed out.");
    // MSG_NOSIGNAL: a peer that has gone must give an error, not SIGPIPE.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      ThrowSocketErrno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::size_t Socket::Receive(char* buffer, std::size_t size, int timeoutMs) {
  const int fd = handle_->fd.Get();
  for (;;) {
    if (!Ready(fd, POLLIN, timeoutMs)) throw PostFailure("Read timed out.");
    const ssize_t n = recv(fd, buffer, size, MSG_DONTWAIT);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) ThrowSocketErrno(errno);
  }
}

}  // namespace corvale::http
