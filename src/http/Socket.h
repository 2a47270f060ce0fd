#pragma once
// One IPv4 TCP connection of a post, owned for its whole life and closed on
// destruction. Every failure is a PostFailure whose text follows the socket
// error texts of the post. The system's handle lives in the platform's file
// (SocketPosix.cpp, SocketWindows.cpp), so that no system header reaches the
// code that posts.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "http/ByteSource.h"
#include "http/PostFailure.h"
#include "http/Stream.h"

namespace corvale::http {

class Socket final : public Stream {
 public:
  // Resolves `host` ("localhost" in any letter case is 127.0.0.1 without a
  // look-up; otherwise the system's first IPv4 address) and connects to
  // `port`; fails with the time-out text (10060) when the connection is not
  // made within `timeoutMs` (a negative `timeoutMs` waits as long as the
  // system allows).
  static Socket Connect(const std::string& host, int port, int timeoutMs);

  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  ~Socket() override;

  void SendAll(std::string_view bytes, int timeoutMs) override;
  std::size_t Receive(char* buffer, std::size_t size, int timeoutMs) override;

 private:
  struct Handle;  // the connected socket of the platform
  explicit Socket(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// The reply side of a connection: every read bounded by `timeoutMs`, and all
// of them together by `totalMs`; either bound ends the post with "Read timed out.".
class SocketSource final : public ByteSource {
 public:
  SocketSource(Stream& socket, int timeoutMs, int totalMs)
      : socket_(socket),
        timeoutMs_(timeoutMs),
        deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline_ - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) throw PostFailure("Read timed out.");
    int wait = static_cast<int>(std::min<long long>(left, timeoutMs_));
    return socket_.Receive(buffer, size, wait);
  }

 private:
  Stream& socket_;
  int timeoutMs_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace corvale::http
