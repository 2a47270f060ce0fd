#include "support/HttpPeer.h"

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "rtl/WaitPosix.h"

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

struct HttpPeer::TlsContext {
  struct Freer {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
  };
  std::unique_ptr<SSL_CTX, Freer> ctx;
};

// One accepted connection: plain, or TLS driven through memory buffers over
// the socket, so that every wait still ends on the peer's stop.
class HttpPeer::Channel {
 public:
  Channel(const HttpPeer& peer, int fd, SSL_CTX* ctx) : peer_(peer), fd_(fd) {
    if (ctx == nullptr) return;
    ssl_.reset(SSL_new(ctx));
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(in_, -1);
    SSL_set_bio(ssl_.get(), in_, out_);
    SSL_set_accept_state(ssl_.get());
  }

  // The TLS handshake (nothing to do for plain HTTP); false when it failed.
  bool Handshake() {
    if (!ssl_) return true;
    const auto deadline = Deadline(kRequestReadMs);
    for (;;) {
      const int r = SSL_do_handshake(ssl_.get());
      Flush();
      if (r == 1) return true;
      if (SSL_get_error(ssl_.get(), r) != SSL_ERROR_WANT_READ || !Fill(deadline)) {
        ERR_clear_error();
        return false;
      }
    }
  }

  // Up to `size` bytes of the request; 0 on its end, a failure, the time-out or a stop.
  std::size_t Receive(char* buffer, std::size_t size, std::chrono::steady_clock::time_point until) {
    if (!ssl_) {
      for (;;) {
        if (!peer_.Wait(fd_, POLLIN, Left(until))) return 0;
        const ssize_t n = recv(fd_, buffer, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
      }
    }
    for (;;) {
      std::size_t got = 0;
      const int r = SSL_read_ex(ssl_.get(), buffer, size, &got);
      Flush();
      if (r == 1) return got;
      if (SSL_get_error(ssl_.get(), r) != SSL_ERROR_WANT_READ || !Fill(until)) {
        ERR_clear_error();
        return 0;
      }
    }
  }

  bool Send(std::string_view bytes) {
    if (!ssl_) return peer_.SendAll(fd_, bytes);
    std::size_t written = 0;
    if (!bytes.empty() && SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written) != 1)
      return false;
    return Flush();
  }

  // Sends `bytes` but for the last `withheld` bytes on the wire.
  bool SendCut(std::string_view bytes, std::size_t withheld) {
    if (!ssl_)
      return peer_.SendAll(fd_, bytes.substr(0, bytes.size() - std::min(withheld, bytes.size())));
    std::size_t written = 0;
    SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written);
    std::string wire = Pending();
    return peer_.SendAll(
        fd_, std::string_view(wire).substr(0, wire.size() - std::min(withheld, wire.size())));
  }

  // TLS's own end of the data (close_notify), before the connection closes.
  void Finish() {
    if (!ssl_) return;
    SSL_shutdown(ssl_.get());
    Flush();
  }

 private:
  static std::chrono::steady_clock::time_point Deadline(int ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  }
  static int Left(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    return left > 0 ? static_cast<int>(left) : 0;
  }
  std::string Pending() {
    std::string wire;
    char buffer[16384];
    int n = 0;
    while ((n = BIO_read(out_, buffer, sizeof buffer)) > 0)
      wire.append(buffer, static_cast<std::size_t>(n));
    return wire;
  }
  bool Flush() { return peer_.SendAll(fd_, Pending()); }
  bool Fill(std::chrono::steady_clock::time_point until) {
    for (;;) {
      if (!peer_.Wait(fd_, POLLIN, Left(until))) return false;
      char buffer[16384];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;
      BIO_write(in_, buffer, static_cast<int>(n));
      return true;
    }
  }

  struct SslFreer {
    void operator()(SSL* s) const { SSL_free(s); }
  };
  const HttpPeer& peer_;
  int fd_;
  std::unique_ptr<SSL, SslFreer> ssl_;
  BIO* in_ = nullptr;   // owned by ssl_
  BIO* out_ = nullptr;  // owned by ssl_
};

std::string OkReply(std::string_view body, std::string_view contentType) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(contentType) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

HttpPeer::HttpPeer(std::vector<PeerAction> script) : HttpPeer(std::move(script), nullptr) {}

HttpPeer::HttpPeer(std::vector<PeerAction> script, std::shared_ptr<TlsContext> tls)
    : script_(std::move(script)),
      tls_(std::move(tls)),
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

std::shared_ptr<HttpPeer::TlsContext> HttpPeer::MakeTls(const TlsIdentity& identity) {
  auto tls = std::make_shared<TlsContext>();
  tls->ctx.reset(SSL_CTX_new(TLS_server_method()));
  if (!tls->ctx ||
      SSL_CTX_use_certificate_chain_file(tls->ctx.get(), identity.certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(tls->ctx.get(), identity.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("HttpPeer cannot use the certificate " + identity.certFile);
  return tls;
}

HttpPeer::HttpPeer(std::vector<PeerAction> script, const TlsIdentity& identity)
    : HttpPeer(std::move(script), MakeTls(identity)) {}

HttpPeer::~HttpPeer() { Stop(); }

void HttpPeer::Stop() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(stop_.Get(), &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

std::string HttpPeer::Url(std::string_view target) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
         std::string(target);
}

std::vector<std::string> HttpPeer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int HttpPeer::Connections() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(requests_.size());
}

int HttpPeer::Handshakes() const {
  std::lock_guard lock(mutex_);
  return handshakes_;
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

std::string HttpPeer::ReadRequest(Channel& channel) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kRequestReadMs);
  std::string bytes;
  std::size_t wanted = std::string::npos;  // known once the header block is complete
  while (bytes.size() < wanted) {
    char buffer[4096];
    const std::size_t n = channel.Receive(buffer, sizeof buffer, deadline);
    if (n == 0) break;
    bytes.append(buffer, n);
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
  if (action.kind == Kind::kCloseAtOnce) return;
  Channel channel(*this, fd, tls_ ? tls_->ctx.get() : nullptr);
  // A client that refuses the certificate ends here: no byte of its request
  // reaches the service.
  if (!channel.Handshake()) return;
  if (tls_) {
    std::lock_guard lock(mutex_);
    ++handshakes_;
  }
  {
    std::string request = ReadRequest(channel);
    std::lock_guard lock(mutex_);
    requests_[index] = std::move(request);
  }
  // Waiting on the stop signal itself: the pause ends early only on a stop.
  if (action.delayMs > 0) Wait(stop_.Get(), 0, action.delayMs);
  switch (action.kind) {
    case Kind::kReply:
      channel.Send(action.bytes);
      channel.Finish();
      // A half close first, so the client reads the whole reply and then its end.
      shutdown(fd, SHUT_WR);
      break;
    case Kind::kCloseAtOnce:
      break;
    case Kind::kCut:
      channel.SendCut(action.bytes, 10);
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
      if (channel.Send(action.bytes))
        while (channel.Send(filler)) {
        }
      break;
    }
    case Kind::kDrip:
      // One byte at a time, each well within any read bound, never ending.
      if (channel.Send(action.bytes)) {
        while (channel.Send("x")) {
          if (WaitFor(-1, 0, stop_.Get(), DeadlineIn(action.delayMs)) == WaitResult::kStopped)
            break;
        }
      }
      break;
  }
}

}  // namespace corvale::test
