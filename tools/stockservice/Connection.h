#pragma once
// One client's connection, plain or TLS, with every wait bounded and the
// stop signal watched, so a client that stalls cannot hold the service.

#include <openssl/types.h>

#include <memory>
#include <stdexcept>
#include <string_view>

#include "http/ByteSource.h"
#include "rtl/FileDescriptorPosix.h"
#include "rtl/WaitPosix.h"

namespace corvale::stockservice {

// The connection was given up: the client took too long, went away, or the
// service is stopping. The message says which.
class Dropped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Connection final : public http::ByteSource {
 public:
  // Owns `fd` (non-blocking). The whole request must arrive within
  // `timeoutMs`; the answer gets the same time again to go out. With `tls`
  // the client must first complete a TLS handshake with that context.
  Connection(FileDescriptor fd, int stopFd, int timeoutMs, SSL_CTX* tls = nullptr);
  ~Connection() override;

  // Up to `size` bytes of the request, 0 once the client has closed. Throws
  // Dropped, also for a TLS handshake that fails.
  std::size_t Read(char* buffer, std::size_t size) override;

  // Sends all of `bytes`. Throws Dropped.
  void Send(std::string_view bytes);

  // Ends the connection so the client reads the whole answer: a half close,
  // then what the client still sends is read and dropped for a short while,
  // since closing with unread bytes would reset the connection.
  void Finish();

 private:
  std::size_t ReadRaw(char* buffer, std::size_t size);
  void SendRaw(std::string_view bytes);
  void Flush();  // what TLS has written for the client goes out
  bool Fill();   // what the client sends next goes to TLS; false once it closed
  void Handshake();

  struct Tls;
  std::unique_ptr<Tls> tls_;  // null: plain HTTP
  FileDescriptor fd_;
  int stopFd_;
  int timeoutMs_;
  Clock::time_point readDeadline_;
};

}  // namespace corvale::stockservice
