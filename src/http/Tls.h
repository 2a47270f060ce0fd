#pragma once
// TLS over a connected Socket, for https posts: TLS 1.2 or later, server
// name indication, the server's certificate chain verified against the
// trusted roots and its name (or IP address) checked. The protocol runs
// through buffers in memory and every byte goes out and comes in through the
// Socket, so its bounds and failure texts hold inside TLS too. A handshake
// or verification that fails is a PostFailure whose text says what failed.

#include <memory>
#include <string>

#include "http/Socket.h"
#include "http/Stream.h"

namespace corvale::http {

// The server's certificate as `corvale --check` shows it.
struct PeerCertificate {
  std::string subject;   // one line, "CN=stock.example.com,O=…"
  long daysLeft = 0;     // whole days until it expires
  std::string protocol;  // "TLSv1.3"
};

class TlsSession final : public Stream {
 public:
  // Shakes hands with `host` (the name or address written in the address)
  // over `socket`, which must outlive the session. `rootFile` is a PEM file
  // of trusted roots; empty means the system's trust store. The whole
  // handshake must end within `timeoutMs`.
  TlsSession(Socket& socket, const std::string& host, const std::string& rootFile, int timeoutMs);
  ~TlsSession() override;
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // Sends all of `bytes`; small pieces may wait in the session and leave
  // together with later ones, at the latest at the next Receive or Flush.
  void SendAll(std::string_view bytes, int timeoutMs) override;
  // Sends whatever waits (also the handshake's last message).
  void Flush(int timeoutMs);
  // Sends what waits first. 0 once the server has closed, with or without telling (many servers
  // simply close after the reply, as over plain HTTP); a connection cut in
  // the middle of a record fails.
  std::size_t Receive(char* buffer, std::size_t size, int timeoutMs) override;

  PeerCertificate Certificate() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// True for an IPv4 address in dotted decimal ("127.0.0.1"): such a host is
// checked against the certificate's IP entries and gets no server name
// indication, which is for names only.
bool IsIpv4Literal(const std::string& host);

}  // namespace corvale::http
