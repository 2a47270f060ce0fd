#pragma once
// Ownership of one Winsock socket, for the Windows files of the build only
// (it includes <winsock2.h>); the Linux ones use FileDescriptorPosix.h.

#include <winsock2.h>

#include <utility>

namespace corvale {

// Owns `s` (or nothing when it is INVALID_SOCKET) and closes it when it goes.
class SocketHandle final {
 public:
  explicit SocketHandle(SOCKET s = INVALID_SOCKET) noexcept : s_(s) {}
  ~SocketHandle() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  SocketHandle(SocketHandle&& other) noexcept : s_(std::exchange(other.s_, INVALID_SOCKET)) {}
  SocketHandle& operator=(SocketHandle&& other) noexcept {
    if (this != &other) {
      if (s_ != INVALID_SOCKET) closesocket(s_);
      s_ = std::exchange(other.s_, INVALID_SOCKET);
    }
    return *this;
  }
  SOCKET Get() const noexcept { return s_; }
  bool Valid() const noexcept { return s_ != INVALID_SOCKET; }

 private:
  SOCKET s_;
};

}  // namespace corvale
