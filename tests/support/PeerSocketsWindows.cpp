/*
 * Gives tests a TCP peer on the loopback interface over Winsock. PeerListener binds a port the
 * system picks, listens on it and hands out a PeerConnection for each accepted socket;
 * RefusingPort binds a port and never listens on it. The listener and each connection it accepts
 * hold one shared Shared block with the listening socket and a stop flag, so the listening socket
 * lives until the last of them goes. Each blocking step polls that flag every kSliceMs through
 * Shared::Wait, so a Stop from another thread ends Accept, Receive, SendAll and Pause within about
 * one slice.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "rtl/Network.h"
#include "rtl/SocketHandleWindows.h"
#include "support/PeerSockets.h"

namespace corvale::test {
namespace {

// Every wait looks at the stop this often: Winsock has no descriptor to
// wake a select() with.
constexpr int kSliceMs = 20;

// StartNetwork must succeed before any Winsock call. A failed socket() is not reported here: the
// handle then holds INVALID_SOCKET, which BindLoopback turns into port 0.
SocketHandle NewSocket() {
  if (StartNetwork() != 0) throw std::runtime_error("Winsock does not start");
  return SocketHandle(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

// Binds `s` to 127.0.0.1 on a port the system chooses; the port, or 0.
int BindLoopback(SOCKET s) {
  // A zeroed address has port 0, which makes bind pick a free port; getsockname then reads back
  // the port it picked, so 0 can only mean failure.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return 0;
  return ntohs(addr.sin_port);
}

}  // namespace

struct PeerListener::Shared {
  SocketHandle listen = NewSocket();
  std::atomic<bool> stopped{false};

  // Waits until `s` is readable (or writable), `until` passes or the stop;
  // true only when it is ready.
  bool Wait(SOCKET s, bool write, PeerClock::time_point until) const {
    for (;;) {
      if (stopped) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - PeerClock::now()).count();
      if (left <= 0 && until != PeerClock::time_point::max()) return false;
      const long slice = until == PeerClock::time_point::max() || left > kSliceMs
                             ? kSliceMs
                             : static_cast<long>(left);
      fd_set set;
      FD_ZERO(&set);
      FD_SET(s, &set);
      // timeval takes microseconds.
      timeval wait{0, slice * 1000};
      // Winsock ignores the first argument; only the read set or the write set is passed, as
      // `write` says.
      const int ready = select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &wait);
      if (ready < 0) return false;
      // The flag is read again so that a socket that became ready just as Stop was called is not
      // used.
      if (ready > 0) return !stopped;
    }
  }
};

struct PeerConnection::Socket {
  SocketHandle s;
};

// A backlog of 64. The message carries WSAGetLastError for whichever of bind, getsockname or
// listen failed.
PeerListener::PeerListener() : shared_(std::make_shared<Shared>()) {
  port_ = BindLoopback(shared_->listen.Get());
  if (port_ == 0 || listen(shared_->listen.Get(), 64) != 0)
    throw std::runtime_error("the peer cannot listen on loopback: " +
                             std::to_string(WSAGetLastError()));
}

// Only raises the flag; the listening socket is closed when the last connection that shares Shared
// goes as well.
PeerListener::~PeerListener() { Stop(); }

std::optional<PeerConnection> PeerListener::Accept() {
  // An accept that fails goes back to waiting, so the result is nullopt only after Stop or a
  // select error.
  while (shared_->Wait(shared_->listen.Get(), false, PeerClock::time_point::max())) {
    SocketHandle s(accept(shared_->listen.Get(), nullptr, nullptr));
    if (s.Get() != INVALID_SOCKET)
      return PeerConnection(std::make_unique<PeerConnection::Socket>(std::move(s)), shared_);
  }
  return std::nullopt;
}

// Nothing clears the flag, so from here on every wait on the listener and on its connections
// returns false at once.
void PeerListener::Stop() { shared_->stopped = true; }

// Sleeps in kSliceMs steps until `ms` has passed: Pause(50) sleeps 20, 20 and 20 ms. It returns
// false when stopped before or during the pause.
bool PeerListener::Pause(int ms) const {
  const PeerClock::time_point until = PeerClock::now() + std::chrono::milliseconds(ms);
  while (!shared_->stopped && PeerClock::now() < until) Sleep(kSliceMs);
  return !shared_->stopped;
}

PeerConnection::PeerConnection(std::unique_ptr<Socket> socket,
                               std::shared_ptr<PeerListener::Shared> shared)
    : socket_(std::move(socket)), shared_(std::move(shared)) {}
PeerConnection::~PeerConnection() = default;
PeerConnection::PeerConnection(PeerConnection&&) noexcept = default;
PeerConnection& PeerConnection::operator=(PeerConnection&&) noexcept = default;

// Makes one recv of at most `size` bytes. It returns 0 alike for a timeout, the stop, a closed
// peer or an error.
std::size_t PeerConnection::Receive(char* buffer, std::size_t size, PeerClock::time_point until) {
  const SOCKET s = socket_->s.Get();
  if (!shared_->Wait(s, false, until)) return 0;
  const int n = recv(s, buffer, static_cast<int>(size), 0);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// send may take only part of the bytes, so the sent prefix is dropped and the loop goes on. It has
// no deadline, so only the stop or an error ends it early.
bool PeerConnection::SendAll(std::string_view bytes) {
  const SOCKET s = socket_->s.Get();
  while (!bytes.empty()) {
    if (!shared_->Wait(s, true, PeerClock::time_point::max())) return false;
    const int n = send(s, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Only sending is shut down: the peer reads end of stream, and Receive still works.
void PeerConnection::HalfClose() { shutdown(socket_->s.Get(), SD_SEND); }

// Lingering on with a zero timeout makes the close of the handle abort the connection with a reset
// rather than close it gracefully.
void PeerConnection::ResetOnClose() {
  const linger abort{1, 0};
  setsockopt(socket_->s.Get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
             sizeof abort);
}

// Binds the port and never calls listen.
RefusingPort::RefusingPort() : socket_(std::make_unique<PeerConnection::Socket>(NewSocket())) {
  port_ = BindLoopback(socket_->s.Get());
  if (port_ == 0)
    throw std::runtime_error("cannot bind on loopback: " + std::to_string(WSAGetLastError()));
}

RefusingPort::~RefusingPort() = default;

}  // namespace corvale::test
