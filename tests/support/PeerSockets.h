#pragma once
// The loopback sockets of the test peers, one file per system
// (PeerSocketsPosix.cpp, PeerSocketsWindows.cpp): a listener on 127.0.0.1 on
// a port the kernel chooses, its connections, and a stop that ends every
// wait of them, so that nothing a client does (or fails to do) keeps a peer
// from ending.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace corvale::test {

using PeerClock = std::chrono::steady_clock;

class PeerConnection;

class PeerListener {
 public:
  // Throws std::runtime_error when it cannot listen.
  PeerListener();
  ~PeerListener();
  PeerListener(const PeerListener&) = delete;
  PeerListener& operator=(const PeerListener&) = delete;

  int Port() const { return port_; }
  // The next connection; nothing once Stop() was called.
  std::optional<PeerConnection> Accept();
  // Ends every wait of the listener and of its connections, now and later;
  // may be called from any thread.
  void Stop();
  // Waits `ms` milliseconds; false when stopped meanwhile.
  bool Pause(int ms) const;

  struct Shared;  // the sockets' system state and the stop

 private:
  std::shared_ptr<Shared> shared_;
  int port_ = 0;
};

// One accepted connection, closed when it goes.
class PeerConnection {
 public:
  ~PeerConnection();
  PeerConnection(PeerConnection&&) noexcept;
  PeerConnection& operator=(PeerConnection&&) noexcept;

  // Up to `size` bytes; 0 on the client's end, a failure, `until` or the stop.
  std::size_t Receive(char* buffer, std::size_t size, PeerClock::time_point until);
  // All of `bytes`; false on a failure or the stop.
  bool SendAll(std::string_view bytes);
  // No more data from this side; the client reads what was sent, then the end.
  void HalfClose();
  // The close that follows is a reset (RST) instead of an orderly end.
  void ResetOnClose();

  struct Socket;
  PeerConnection(std::unique_ptr<Socket> socket, std::shared_ptr<PeerListener::Shared> shared);

 private:
  std::unique_ptr<Socket> socket_;
  std::shared_ptr<PeerListener::Shared> shared_;
};

// A loopback port that refuses connections: bound, never listening, and held
// while the object lives so no one else can take it.
class RefusingPort {
 public:
  // Throws std::runtime_error when no port can be bound.
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return port_; }

 private:
  std::unique_ptr<PeerConnection::Socket> socket_;
  int port_ = 0;
};

}  // namespace corvale::test
