#include "stockservice/Connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace corvale::stockservice {
namespace {

constexpr int kFinishMs = 500;
constexpr std::size_t kFinishBytes = 1 << 20;

[[noreturn]] void ThrowWaitFailure(WaitResult r, const char* whileDoing) {
  throw Dropped(r == WaitResult::kStopped ? std::string("the service is stopping")
                                          : std::string("timed out ") + whileDoing);
}

}  // namespace

Connection::Connection(FileDescriptor fd, int stopFd, int timeoutMs)
    : fd_(std::move(fd)),
      stopFd_(stopFd),
      timeoutMs_(timeoutMs),
      readDeadline_(Clock::now() + std::chrono::milliseconds(timeoutMs)) {}

std::size_t Connection::Read(char* buffer, std::size_t size) {
  for (;;) {
    const WaitResult r = WaitFor(fd_.Get(), POLLIN, stopFd_, readDeadline_);
    if (r != WaitResult::kReady) ThrowWaitFailure(r, "waiting for the request");
    const ssize_t n = recv(fd_.Get(), buffer, size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    throw Dropped(std::string("reading the request failed: ") + std::strerror(errno));
  }
}

void Connection::Send(std::string_view bytes) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
  while (!bytes.empty()) {
    const WaitResult r = WaitFor(fd_.Get(), POLLOUT, stopFd_, deadline);
    if (r != WaitResult::kReady) ThrowWaitFailure(r, "sending the answer");
    // MSG_NOSIGNAL: a client that has gone gives an error here, not SIGPIPE.
    const ssize_t n = send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      throw Dropped(std::string("sending the answer failed: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Connection::Finish() {
  shutdown(fd_.Get(), SHUT_WR);
  const auto deadline = Clock::now() + std::chrono::milliseconds(kFinishMs);
  std::size_t drained = 0;
  char buffer[4096];
  while (drained < kFinishBytes &&
         WaitFor(fd_.Get(), POLLIN, stopFd_, deadline) == WaitResult::kReady) {
    const ssize_t n = recv(fd_.Get(), buffer, sizeof buffer, 0);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      break;
    }
    drained += static_cast<std::size_t>(n);
  }
  fd_.Close();
}

}  // namespace corvale::stockservice
