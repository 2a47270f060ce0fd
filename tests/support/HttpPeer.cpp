#include "support/HttpPeer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "rtl/Wait.h"

namespace corvale::test {
namespace {

// Longest time spent reading one request: a client that sends less than it
// announced must not stall the script.
constexpr int kRequestReadMs = 5000;

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The announced body length in a request's header block, 0 when there is none.
std::size_t AnnouncedLength(const std::string& head) {
  const std::string lower = LowerAscii(head);
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

}  // namespace

std::string OkReply(std::string_view body, std::string_view contentType) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(contentType) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

HttpPeer::HttpPeer(std::vector<PeerAction> script)
    : script_(std::move(script)),
      listen_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (script_.empty()) throw std::invalid_argument("HttpPeer needs at least one action");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (!listen_.Valid() || !stop_.Valid() ||
      bind(listen_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_.Get(), 64) != 0 ||
      getsockname(listen_.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error(std::string("HttpPeer cannot listen on loopback: ") +
                             std::strerror(errno));
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

HttpPeer::~HttpPeer() { Stop(); }

void HttpPeer::Stop() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(stop_.Get(), &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

std::string HttpPeer::Url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

std::vector<std::string> HttpPeer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int HttpPeer::Connections() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(requests_.size());
}

bool HttpPeer::Wait(int fd, short events, int ms) const {
  return WaitFor(fd, events, stop_.Get(), DeadlineIn(ms)) == WaitResult::kReady;
}

bool HttpPeer::SendAll(int fd, std::string_view bytes) const {
  while (!bytes.empty()) {
    if (!Wait(fd, POLLOUT, -1)) return false;
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string HttpPeer::ReadRequest(int fd) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kRequestReadMs);
  std::string bytes;
  std::size_t wanted = std::string::npos;  // known once the header block is complete
  while (bytes.size() < wanted) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !Wait(fd, POLLIN, static_cast<int>(left))) break;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (wanted == std::string::npos) {
      const std::size_t end = bytes.find("\r\n\r\n");
      if (end != std::string::npos) wanted = end + 4 + AnnouncedLength(bytes.substr(0, end + 2));
    }
  }
  return bytes;
}

void HttpPeer::Serve() {
  std::size_t index = 0;
  while (Wait(listen_.Get(), POLLIN, -1)) {
    FileDescriptor connection(accept4(listen_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.Valid()) continue;
    {
      std::lock_guard lock(mutex_);
      requests_.emplace_back();
    }
    Handle(std::move(connection), script_[std::min(index, script_.size() - 1)], index);
    ++index;
  }
}

void HttpPeer::Handle(FileDescriptor connection, const PeerAction& action, std::size_t index) {
  using Kind = PeerAction::Kind;
  const int fd = connection.Get();
  if (action.kind != Kind::kCloseAtOnce) {
    std::string request = ReadRequest(fd);
    std::lock_guard lock(mutex_);
    requests_[index] = std::move(request);
  }
  // Waiting on the stop signal itself: the pause ends early only on a stop.
  if (action.delayMs > 0) Wait(stop_.Get(), 0, action.delayMs);
  switch (action.kind) {
    case Kind::kReply:
      SendAll(fd, action.bytes);
      // A half close first, so the client reads the whole reply and then its end.
      shutdown(fd, SHUT_WR);
      break;
    case Kind::kCloseAtOnce:
      break;
    case Kind::kReset: {
      const linger abort{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      break;
    }
    case Kind::kSilent:
      held_.push_back(std::move(connection));
      break;
    case Kind::kEndless: {
      const std::string filler(1 << 16, 'x');
      if (SendAll(fd, action.bytes))
        while (SendAll(fd, filler)) {
        }
      break;
    }
    case Kind::kDrip:
      // One byte at a time, each well within any read bound, never ending.
      if (SendAll(fd, action.bytes)) {
        while (SendAll(fd, "x")) {
          if (WaitFor(-1, 0, stop_.Get(), DeadlineIn(action.delayMs)) == WaitResult::kStopped)
            break;
        }
      }
      break;
  }
}

}  // namespace corvale::test
