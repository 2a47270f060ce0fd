/*
 * Wraps one client socket as a byte source whose waits all end at a deadline or when the stop
 * descriptor becomes readable. Without TLS, Read and Send go straight to ReadRaw and SendRaw. With
 * TLS, the SSL object talks only to two memory BIOs: Fill moves socket bytes into one, and Flush
 * moves what TLS wrote in the other onto the socket. The handshake runs on the first Read. Finish
 * closes the descriptor, so it must come last.
 */
#include "stockservice/Connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace corvale::stockservice {
namespace {

// Finish drains for at most half a second or one megabiyte, whichever comes first, so a client
// that keeps sending cannot hold the service.
constexpr int kFinishMs = 500;
constexpr std::size_t kFinishBytes = 1 << 20;

[[noreturn]] void ThrowWaitFailure(WaitResult r, const char* whileDoing) {
  throw Dropped(r == WaitResult::kStopped ? std::string("the service is stopping")
                                          : std::string("timed out ") + whileDoing);
}

// The library's oldest queued error, the queue emptied.
std::string TlsReason() {
  const unsigned long code = ERR_peek_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return reason != nullptr ? reason : "the client closed the connection";
}

}  // namespace

// TLS through memory buffers over the connection's own bounded reads and
// writes.
struct Connection::Tls {
  struct Freer {
    void operator()(SSL* s) const { SSL_free(s); }
  };
  std::unique_ptr<SSL, Freer> ssl;
  BIO* fromClient = nullptr;  // owned by ssl
  BIO* toClient = nullptr;    // owned by ssl
  bool shaken = false;
};

// The read deadline starts here, so the handshake and the whole request share one timeoutMs
// budget, not one per read.
Connection::Connection(FileDescriptor fd, int stopFd, int timeoutMs, SSL_CTX* tls)
    : fd_(std::move(fd)),
      stopFd_(stopFd),
      timeoutMs_(timeoutMs),
      readDeadline_(Clock::now() + std::chrono::milliseconds(timeoutMs)) {
  if (tls == nullptr) return;
  tls_ = std::make_unique<Tls>();
  tls_->ssl.reset(SSL_new(tls));
  tls_->fromClient = BIO_new(BIO_s_mem());
  tls_->toClient = BIO_new(BIO_s_mem());
  if (!tls_->ssl || !tls_->fromClient || !tls_->toClient)
    throw std::runtime_error("out of memory for TLS");
  // With -1, an empty fromClient BIO reads as "retry" rather than end of file, so SSL reports
  // SSL_ERROR_WANT_READ and the loops call Fill for more bytes.
  BIO_set_mem_eof_return(tls_->fromClient, -1);
  // SSL_set_bio gives both BIOs to ssl, which frees them with itself; the raw pointers are kept
  // only for BIO_read and BIO_write.
  SSL_set_bio(tls_->ssl.get(), tls_->fromClient, tls_->toClient);
  SSL_set_accept_state(tls_->ssl.get());
}

Connection::~Connection() = default;

void Connection::Flush() {
  char buffer[16384];
  int n = 0;
  // Loops until the output BIO is empty, since one TLS step can queue several records, such as the
  // server's whole handshake flight.
  while ((n = BIO_read(tls_->toClient, buffer, sizeof buffer)) > 0)
    SendRaw(std::string_view(buffer, static_cast<std::size_t>(n)));
}

bool Connection::Fill() {
  char buffer[16384];
  const std::size_t n = ReadRaw(buffer, sizeof buffer);
  // 0 from ReadRaw means the client closed; nothing goes to TLS, and callers treat false as the
  // end.
  if (n == 0) return false;
  BIO_write(tls_->fromClient, buffer, static_cast<int>(n));
  return true;
}

void Connection::Handshake() {
  for (;;) {
    const int r = SSL_do_handshake(tls_->ssl.get());
    // Flush comes before the result check because even a failing step may have queued an alert or
    // the next flight for the client.
    Flush();
    if (r == 1) break;
    // Only a wait for more client bytes can be resumed; any other error, or the client closing
    // mid-handshake, drops the connection.
    if (SSL_get_error(tls_->ssl.get(), r) != SSL_ERROR_WANT_READ || !Fill())
      throw Dropped("TLS handshake failed: " + TlsReason());
  }
  tls_->shaken = true;
}

std::size_t Connection::Read(char* buffer, std::size_t size) {
  if (!tls_) return ReadRaw(buffer, size);
  if (!tls_->shaken) Handshake();
  for (;;) {
    std::size_t got = 0;
    const int r = SSL_read_ex(tls_->ssl.get(), buffer, size, &got);
    // Reading can also make TLS queue bytes for the client, such as alerts, so they are flushed
    // after every call.
    Flush();
    if (r == 1) return got;
    const int error = SSL_get_error(tls_->ssl.get(), r);
    // A close_notify from the client reads as the end of data, like a plain close.
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    if (error != SSL_ERROR_WANT_READ) throw Dropped("TLS: " + TlsReason());
    if (!Fill()) return 0;
  }
}

void Connection::Send(std::string_view bytes) {
  if (!tls_) return SendRaw(bytes);
  std::size_t written = 0;
  // Unless partial writes are enabled, SSL_write_ex succeeds only once all bytes are encrypted
  // into toClient; Flush then puts them on the socket.
  if (!bytes.empty() && SSL_write_ex(tls_->ssl.get(), bytes.data(), bytes.size(), &written) != 1)
    throw Dropped("TLS: " + TlsReason());
  Flush();
}

std::size_t Connection::ReadRaw(char* buffer, std::size_t size) {
  for (;;) {
    // readDeadline_ is shared by all reads, so each wait gets only what is left of the request's
    // budget.
    const WaitResult r = WaitFor(fd_.Get(), POLLIN, stopFd_, readDeadline_);
    if (r != WaitResult::kReady) ThrowWaitFailure(r, "waiting for the request");
    const ssize_t n = recv(fd_.Get(), buffer, size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A readiness report may still be followed by EAGAIN; the loop waits again under the same
    // deadline.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    throw Dropped(std::string("reading the request failed: ") + std::strerror(errno));
  }
}

void Connection::SendRaw(std::string_view bytes) {
  // Each SendRaw call gets a fresh deadline of timeoutMs for all of its bytes.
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
    // send may take only part of the buffer; the rest goes after the next wait.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Connection::Finish() {
  // TLS's own end of the data before the connection's.
  if (tls_ && tls_->shaken) {
    // A single SSL_shutdown call only queues this side's close_notify. The client's reply is not
    // awaited; it is drained below with anything else.
    SSL_shutdown(tls_->ssl.get());
    Flush();
  }
  // The half close sends FIN while reading stays open, so the client sees where the answer ends.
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
