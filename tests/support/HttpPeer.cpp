#include "support/HttpPeer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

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
  Channel(PeerConnection& connection, SSL_CTX* ctx) : connection_(connection) {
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
  std::size_t Receive(char* buffer, std::size_t size, PeerClock::time_point until) {
    if (!ssl_) return connection_.Receive(buffer, size, until);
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
    if (!ssl_) return connection_.SendAll(bytes);
    std::size_t written = 0;
    if (!bytes.empty() && SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written) != 1)
      return false;
    return Flush();
  }

  // Sends `bytes` but for the last `withheld` bytes on the wire.
  bool SendCut(std::string_view bytes, std::size_t withheld) {
    if (!ssl_)
      return connection_.SendAll(bytes.substr(0, bytes.size() - std::min(withheld, bytes.size())));
    std::size_t written = 0;
    SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written);
    std::string wire = Pending();
    return connection_.SendAll(
        std::string_view(wire).substr(0, wire.size() - std::min(withheld, wire.size())));
  }

  // TLS's own end of the data (close_notify), before the connection closes.
  void Finish() {
    if (!ssl_) return;
    SSL_shutdown(ssl_.get());
    Flush();
  }

 private:
  static PeerClock::time_point Deadline(int ms) {
    return PeerClock::now() + std::chrono::milliseconds(ms);
  }
  std::string Pending() {
    std::string wire;
    char buffer[16384];
    int n = 0;
    while ((n = BIO_read(out_, buffer, sizeof buffer)) > 0)
      wire.append(buffer, static_cast<std::size_t>(n));
    return wire;
  }
  bool Flush() { return connection_.SendAll(Pending()); }
  bool Fill(PeerClock::time_point until) {
    char buffer[16384];
    const std::size_t n = connection_.Receive(buffer, sizeof buffer, until);
    if (n == 0) return false;
    BIO_write(in_, buffer, static_cast<int>(n));
    return true;
  }

  struct SslFreer {
    void operator()(SSL* s) const { SSL_free(s); }
  };
  PeerConnection& connection_;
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
    : script_(std::move(script)), tls_(std::move(tls)) {
  if (script_.empty()) throw std::invalid_argument("HttpPeer needs at least one action");
  port_ = listener_.Port();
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
  listener_.Stop();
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

std::string HttpPeer::ReadRequest(Channel& channel) const {
  const auto deadline = PeerClock::now() + std::chrono::milliseconds(kRequestReadMs);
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
  while (std::optional<PeerConnection> connection = listener_.Accept()) {
    {
      std::lock_guard lock(mutex_);
      requests_.emplace_back();
    }
    Handle(std::move(*connection), script_[std::min(index, script_.size() - 1)], index);
    ++index;
  }
}

void HttpPeer::Handle(PeerConnection connection, const PeerAction& action, std::size_t index) {
  using Kind = PeerAction::Kind;
  if (action.kind == Kind::kCloseAtOnce) return;
  Channel channel(connection, tls_ ? tls_->ctx.get() : nullptr);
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
  // The pause ends early only on a stop.
  if (action.delayMs > 0) listener_.Pause(action.delayMs);
  switch (action.kind) {
    case Kind::kReply:
      channel.Send(action.bytes);
      channel.Finish();
      // A half close first, so the client reads the whole reply and then its end.
      connection.HalfClose();
      break;
    case Kind::kCloseAtOnce:
      break;
    case Kind::kCut:
      channel.SendCut(action.bytes, 10);
      break;
    case Kind::kReset:
      connection.ResetOnClose();
      break;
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
          if (!listener_.Pause(action.delayMs)) break;
        }
      }
      break;
  }
}

}  // namespace corvale::test
