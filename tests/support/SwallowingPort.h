#pragma once
// A loopback port that never answers a connection request: a listener on
// 127.0.0.1 with the smallest backlog that never accepts, filled with
// connections until one is left waiting, after which the system drops every
// further request unanswered (under Wine the sockets are the Linux kernel's,
// so it does the same there). One implementation per system.

#include <memory>

namespace corvale::test {

class SwallowingPort {
 public:
  // Throws std::runtime_error when the port cannot be set up.
  SwallowingPort();
  ~SwallowingPort();
  SwallowingPort(const SwallowingPort&) = delete;
  SwallowingPort& operator=(const SwallowingPort&) = delete;
  int Port() const { return port_; }

 private:
  struct Sockets;
  std::unique_ptr<Sockets> sockets_;
  int port_ = 0;
};

}  // namespace corvale::test
