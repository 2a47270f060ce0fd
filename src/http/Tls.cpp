#include "http/Tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>

#include "http/PostFailure.h"
#include "http/TlsRoots.h"

namespace corvale::http {
namespace {

using Clock = std::chrono::steady_clock;

struct CtxFreer {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFreer {
  void operator()(SSL* s) const { SSL_free(s); }
};
struct BioFreer {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, CtxFreer>;
using SslPtr = std::unique_ptr<SSL, SslFreer>;
using BioPtr = std::unique_ptr<BIO, BioFreer>;

const std::string kHandshakeFailed = "TLS handshake failed: ";

// Bytes written for the peer that wait to go out together.
constexpr std::size_t kGather = 16384;

// The reason of the library's oldest queued error ("wrong version number"),
// and the queue emptied, so that no old error explains a later failure.
std::string LibraryReason() {
  const unsigned long code = ERR_peek_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return reason != nullptr ? reason : "no reason given";
}

// What a failed verification means to whoever keeps the service's certificate.
std::string VerifyFailure(long result, const std::string& host) {
  switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "the certificate of " + host + " has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "the certificate of " + host + " is not valid yet";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return "the certificate of " + host +
             " is issued by an unknown authority (self-signed, or its root is not trusted)";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return "the certificate is for another name, not for " + host;
    default:
      return "the certificate of " + host +
             " is not accepted: " + X509_verify_cert_error_string(result);
  }
}

// The trusted roots: those of `rootFile`, or the system's.
void LoadRoots(SSL_CTX* ctx, const std::string& rootFile) {
  if (rootFile.empty()) {
    const std::string failure = AddSystemRoots(SSL_CTX_get_cert_store(ctx));
    if (!failure.empty()) throw PostFailure(kHandshakeFailed + failure);
    return;
  }
  if (SSL_CTX_load_verify_file(ctx, rootFile.c_str()) != 1)
    throw PostFailure("TLS: the trusted roots file " + rootFile +
                      " cannot be read: " + LibraryReason());
}

}  // namespace

bool IsIpv4Literal(const std::string& host) {
  int parts = 0;
  std::size_t i = 0;
  while (i <= host.size()) {
    std::size_t digits = 0;
    int value = 0;
    while (i < host.size() && host[i] >= '0' && host[i] <= '9' && digits < 4) {
      value = value * 10 + (host[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (i == host.size()) return parts == 4;
    if (host[i] != '.' || parts == 4) return false;
    ++i;
  }
  return false;
}

struct TlsSession::State {
  Socket& socket;
  CtxPtr ctx;
  SslPtr ssl;
  BIO* fromPeer = nullptr;  // owned by ssl
  BIO* toPeer = nullptr;    // owned by ssl
  bool peerClosed = false;

  // Sends what the library has written for the peer.
  void Flush(int timeoutMs) {
    char buffer[16384];
    while (BIO_ctrl_pending(toPeer) > 0) {
      const int n = BIO_read(toPeer, buffer, sizeof buffer);
      if (n <= 0) break;
      socket.SendAll(std::string_view(buffer, static_cast<std::size_t>(n)), timeoutMs);
    }
  }

  // Hands the library what the peer sends next; false once the peer has closed.
  bool Fill(int timeoutMs) {
    if (peerClosed) return false;
    char buffer[16384];
    const std::size_t n = socket.Receive(buffer, sizeof buffer, timeoutMs);
    if (n == 0) {
      peerClosed = true;
      return false;
    }
    BIO_write(fromPeer, buffer, static_cast<int>(n));
    return true;
  }
};

TlsSession::TlsSession(Socket& socket, const std::string& host, const std::string& rootFile,
                       int timeoutMs)
    : state_(std::make_unique<State>(State{socket, nullptr, nullptr})) {
  ERR_clear_error();
  State& s = *state_;
  s.ctx.reset(SSL_CTX_new(TLS_client_method()));
  if (!s.ctx) throw PostFailure(kHandshakeFailed + LibraryReason());
  SSL_CTX_set_min_proto_version(s.ctx.get(), TLS1_2_VERSION);
  SSL_CTX_set_verify(s.ctx.get(), SSL_VERIFY_PEER, nullptr);
  LoadRoots(s.ctx.get(), rootFile);

  s.ssl.reset(SSL_new(s.ctx.get()));
  if (!s.ssl) throw PostFailure(kHandshakeFailed + LibraryReason());
  SSL* ssl = s.ssl.get();
  const bool address = IsIpv4Literal(host);
  // The name the certificate must carry: an IP entry for an address, a DNS
  // entry (or the common name) for a name.
  const int named = address ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str())
                            : SSL_set1_host(ssl, host.c_str());
  if (named != 1) throw PostFailure(kHandshakeFailed + "the host " + host + " cannot be checked");
  if (!address) SSL_set_tlsext_host_name(ssl, host.c_str());
  SSL_set_connect_state(ssl);

  BioPtr fromPeer(BIO_new(BIO_s_mem()));
  BioPtr toPeer(BIO_new(BIO_s_mem()));
  if (!fromPeer || !toPeer) throw PostFailure(kHandshakeFailed + LibraryReason());
  // An empty buffer means "wait for more", never the end: the end is the
  // socket's to tell.
  BIO_set_mem_eof_return(fromPeer.get(), -1);
  s.fromPeer = fromPeer.release();
  s.toPeer = toPeer.release();
  SSL_set_bio(ssl, s.fromPeer, s.toPeer);

  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int r = SSL_do_handshake(ssl);
    const int error = r == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl, r);
    // The last flight waits for the request, so that both leave in one
    // segment: sent apart, the second would wait for the acknowledgement of
    // the first, which the peer may delay (up to 40 ms on Linux). An alert
    // goes out before the failure is reported.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) throw PostFailure("TLS handshake timed out.");
    if (error == SSL_ERROR_NONE) break;
    s.Flush(static_cast<int>(left));
    if (error == SSL_ERROR_WANT_READ) {
      if (!s.Fill(static_cast<int>(left)))
        throw PostFailure(kHandshakeFailed + "the server closed the connection");
      continue;
    }
    if (const long verified = SSL_get_verify_result(ssl); verified != X509_V_OK) {
      ERR_clear_error();
      throw PostFailure(kHandshakeFailed + VerifyFailure(verified, host));
    }
    throw PostFailure(kHandshakeFailed + "protocol error (" + LibraryReason() + ")");
  }
}

TlsSession::~TlsSession() = default;

void TlsSession::SendAll(std::string_view bytes, int timeoutMs) {
  SSL* ssl = state_->ssl.get();
  while (!bytes.empty()) {
    std::size_t written = 0;
    const int r =
        SSL_write_ex(ssl, bytes.data(), std::min<std::size_t>(bytes.size(), INT_MAX), &written);
    if (r != 1) throw PostFailure("TLS: sending failed: " + LibraryReason());
    bytes.remove_prefix(written);
    // Small pieces (the request's head, then its body) gather and leave
    // together, at the latest when the reply is awaited.
    if (BIO_ctrl_pending(state_->toPeer) >= kGather) state_->Flush(timeoutMs);
  }
}

void TlsSession::Flush(int timeoutMs) { state_->Flush(timeoutMs); }

std::size_t TlsSession::Receive(char* buffer, std::size_t size, int timeoutMs) {
  State& s = *state_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::size_t got = 0;
    const int r = SSL_read_ex(s.ssl.get(), buffer, size, &got);
    const int error = r == 1 ? SSL_ERROR_NONE : SSL_get_error(s.ssl.get(), r);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Answers the library owes the peer (a key update) go out at once.
    s.Flush(static_cast<int>(std::max<long long>(left, 1)));
    switch (error) {
      case SSL_ERROR_NONE:
        return got;
      case SSL_ERROR_ZERO_RETURN:
        return 0;
      case SSL_ERROR_WANT_READ:
        if (left <= 0) throw PostFailure("Read timed out.");
        if (s.Fill(static_cast<int>(left))) continue;
        // Closed between records: the reply ends there, as over plain
        // HTTP. Inside a record the bytes that arrived cannot be checked.
        if (SSL_has_pending(s.ssl.get()))
          throw PostFailure("TLS: the connection was cut in the middle of a record.");
        return 0;
      default:
        throw PostFailure("TLS: receiving failed: " + LibraryReason());
    }
  }
}

PeerCertificate TlsSession::Certificate() const {
  PeerCertificate out;
  SSL* ssl = state_->ssl.get();
  out.protocol = SSL_get_version(ssl);
  X509* cert = SSL_get0_peer_certificate(ssl);
  if (cert == nullptr) return out;
  BioPtr text(BIO_new(BIO_s_mem()));
  if (text && X509_NAME_print_ex(text.get(), X509_get_subject_name(cert), 0,
                                 XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(text.get(), &data);
    if (n > 0) out.subject.assign(data, static_cast<std::size_t>(n));
  }
  int days = 0;
  int seconds = 0;
  if (ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(cert)) == 1) out.daysLeft = days;
  return out;
}

}  // namespace corvale::http
