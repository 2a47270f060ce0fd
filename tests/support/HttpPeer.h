#pragma once
// A scripted HTTP peer on loopback for tests, the same on both systems (the
// sockets are PeerSockets.h's): it listens on 127.0.0.1 on a port the kernel
// chooses, records the exact bytes of every request it receives, and answers
// each connection as its script says. It serves in a thread of its own, so a
// test can run the built program against it. Given a certificate and its key
// it speaks TLS on every connection, and records what arrives inside it.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/PeerSockets.h"

namespace corvale::test {

// What the peer does with one connection.
struct PeerAction {
  enum class Kind {
    kReply,        // read the request, send `bytes`, close
    kCloseAtOnce,  // close on accepting, reading nothing
    kReset,        // read the request, then reset the connection (RST)
    kSilent,       // read the request, then hold the connection without a word
    kEndless,      // read the request, send `bytes`, then filler until the client goes
    kDrip,         // read the request, send `bytes`, then one byte every `delayMs`
    kCut,          // read the request, send `bytes` but its last 10 bytes on the wire
                   // (with TLS: inside the last record), then close
  };
  Kind kind = Kind::kReply;
  std::string bytes;
  int delayMs = 0;  // pause between reading the request and acting

  static PeerAction Reply(std::string raw, int delayMs = 0) {
    return {Kind::kReply, std::move(raw), delayMs};
  }
  static PeerAction CloseAtOnce() { return {Kind::kCloseAtOnce, "", 0}; }
  static PeerAction Reset() { return {Kind::kReset, "", 0}; }
  static PeerAction Silent() { return {Kind::kSilent, "", 0}; }
  static PeerAction Endless(std::string head) { return {Kind::kEndless, std::move(head), 0}; }
  static PeerAction Drip(std::string head, int everyMs) {
    return {Kind::kDrip, std::move(head), everyMs};
  }
  static PeerAction Cut(std::string raw) { return {Kind::kCut, std::move(raw), 0}; }
};

// The certificate (PEM, with its chain) and key the peer shows in TLS.
struct TlsIdentity {
  std::string certFile;
  std::string keyFile;
};

// A complete "HTTP/1.1 200 OK" reply carrying `body` with its Content-Length.
std::string OkReply(std::string_view body, std::string_view contentType = "application/json");

class HttpPeer {
 public:
  // Connection n gets script[n]; the last action repeats. `script` must not be empty.
  explicit HttpPeer(std::vector<PeerAction> script);
  // The same, speaking TLS with `identity` (the handshake, then the script).
  HttpPeer(std::vector<PeerAction> script, const TlsIdentity& identity);
  // Stops serving, closes every connection still held and joins the thread.
  ~HttpPeer();
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" (with TLS "https://…") followed by `target`.
  std::string Url(std::string_view target = "/") const;

  // The raw bytes received on each connection so far, in accepting order: the
  // header block and as much body as its Content-Length announced ("" for a
  // connection closed at once, or whose TLS handshake failed: nothing reached
  // the service). The request is recorded before the action runs.
  std::vector<std::string> Requests() const;
  int Connections() const;
  // With TLS: the handshakes that completed.
  int Handshakes() const;

  // Stops accepting and ends every action in progress; idempotent.
  void Stop();

 private:
  void Serve();
  class Channel;  // one connection, plain or inside TLS
  struct TlsContext;
  static std::shared_ptr<TlsContext> MakeTls(const TlsIdentity& identity);
  HttpPeer(std::vector<PeerAction> script, std::shared_ptr<TlsContext> tls);
  void Handle(PeerConnection connection, const PeerAction& action, std::size_t index);
  std::string ReadRequest(Channel& channel) const;
  const std::vector<PeerAction> script_;
  std::shared_ptr<TlsContext> tls_;  // null: plain HTTP
  int handshakes_ = 0;
  PeerListener listener_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<PeerConnection> held_;  // silent connections, kept open until the end
  std::thread thread_;
};

}  // namespace corvale::test
