/*
 * Implements the loopback peer sockets on POSIX: the listener socket and an eventfd stop are kept
 * in one shared state that every accepted connection also holds. Accept, Receive, SendAll and
 * Pause all wait on their socket together with the stop descriptor, and give up as soon as Stop
 * has written to it. Once an event is reported, send and recv are called without blocking, and a
 * wake-up with nothing to do goes back to waiting. RefusingPort binds a port without ever
 * listening on it.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "rtl/FileDescriptorPosix.h"
#include "rtl/WaitPosix.h"
#include "support/PeerSockets.h"

namespace corvale::test {
namespace {

int MillisecondsLeft(PeerClock::time_point until) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - PeerClock::now()).count();
  // A deadline already past becomes 0, so the wait polls once and returns instead of waiting.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Binds `fd` to 127.0.0.1 on a port the kernel chooses; the port, or 0.
int BindLoopback(int fd) {
  // Port 0 asks the kernel for a free port; getsockname then reads back the one it chose.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The fd check covers a socket() that already failed in the caller.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return 0;
  return ntohs(addr.sin_port);
}

}  // namespace

struct PeerListener::Shared {
  FileDescriptor listen{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  // Never read, so once Stop writes to it, it stays readable and every later wait ends at once;
  // repeated Stops only add to its counter.
  FileDescriptor stop{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};  // readable once stopped

  // Waits up to `ms` for `events` on `fd`; false on time-out or stop.
  bool Wait(int fd, short events, int ms) const {
    return WaitFor(fd, events, stop.Get(), DeadlineIn(ms)) == WaitResult::kReady;
  }
};

struct PeerConnection::Socket {
  FileDescriptor fd;
};

PeerListener::PeerListener() : shared_(std::make_shared<Shared>()) {
  port_ = BindLoopback(shared_->listen.Get());
  if (port_ == 0 || !shared_->stop.Valid() || listen(shared_->listen.Get(), 64) != 0)
    throw std::runtime_error(std::string("the peer cannot listen on loopback: ") +
                             std::strerror(errno));
}

PeerListener::~PeerListener() { Stop(); }

std::optional<PeerConnection> PeerListener::Accept() {
  // A failed accept (for example a client already gone) goes back to waiting; only the stop or a
  // failed wait ends with no connection.
  while (shared_->Wait(shared_->listen.Get(), POLLIN, -1)) {
    FileDescriptor fd(accept4(shared_->listen.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (fd.Valid())
      return PeerConnection(std::make_unique<PeerConnection::Socket>(std::move(fd)), shared_);
  }
  return std::nullopt;
}

void PeerListener::Stop() {
  const std::uint64_t one = 1;
  // An eventfd takes an 8-byte counter increment; the result is deliberately ignored.
  [[maybe_unused]] ssize_t n = write(shared_->stop.Get(), &one, sizeof one);
}

bool PeerListener::Pause(int ms) const {
  // Waits on the stop descriptor alone, so running out the time counts as success and only the
  // stop gives false.
  return WaitFor(-1, 0, shared_->stop.Get(), DeadlineIn(ms)) != WaitResult::kStopped;
}

PeerConnection::PeerConnection(std::unique_ptr<Socket> socket,
                               std::shared_ptr<PeerListener::Shared> shared)
    : socket_(std::move(socket)), shared_(std::move(shared)) {}
PeerConnection::~PeerConnection() = default;
PeerConnection::PeerConnection(PeerConnection&&) noexcept = default;
PeerConnection& PeerConnection::operator=(PeerConnection&&) noexcept = default;

std::size_t PeerConnection::Receive(char* buffer, std::size_t size, PeerClock::time_point until) {
  const int fd = socket_->fd.Get();
  for (;;) {
    if (!shared_->Wait(fd, POLLIN, MillisecondsLeft(until))) return 0;
    // MSG_DONTWAIT keeps a wake-up with nothing to read from blocking; EAGAIN and EINTR go back to
    // the wait, while an orderly close (0) or an error both give 0.
    const ssize_t n = recv(fd, buffer, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

bool PeerConnection::SendAll(std::string_view bytes) {
  const int fd = socket_->fd.Get();
  while (!bytes.empty()) {
    if (!shared_->Wait(fd, POLLOUT, -1)) return false;
    // MSG_NOSIGNAL turns a write to a closed client into an error instead of a SIGPIPE that would
    // end the test process; a partial send leaves the rest for the next round.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Closes only the sending direction, so the client sees the end of the data after reading all of
// it.
void PeerConnection::HalfClose() { shutdown(socket_->fd.Get(), SHUT_WR); }

void PeerConnection::ResetOnClose() {
  // Linger on with a zero time makes the later close send RST instead of an orderly end.
  const linger abort{1, 0};
  setsockopt(socket_->fd.Get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

RefusingPort::RefusingPort()
    : socket_(std::make_unique<PeerConnection::Socket>(
          FileDescriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)))) {
  // No listen() follows, so connections to this port are refused while the bound socket keeps the
  // port reserved.
  port_ = BindLoopback(socket_->fd.Get());
  if (port_ == 0)
    throw std::runtime_error(std::string("cannot bind on loopback: ") + std::strerror(errno));
}

RefusingPort::~RefusingPort() = default;

}  // namespace corvale::test
