#pragma once
// An HTTP/1.0 client for one form post, written for the stock web service:
// the request goes out byte for byte as built here (fixed header order, the
// target exactly as written in the address, form values unencoded), over a
// new IPv4 connection per post; for an https address inside TLS (Tls.h).

#include <cstddef>
#include <string>
#include <vector>

namespace corvale::http {

struct PostOptions {
  int connectTimeoutMs = 21000;           // longest wait for the connection: what Windows'
                                          // own stack allows by default, not the ~2 minutes
                                          // of this system's retries for a silent host
  int replyTimeoutMs = 30000;             // longest wait for the whole reply, from the
                                          // request's last byte: a service dripping
                                          // bytes cannot hold the run for minutes
  int readTimeoutMs = 30000;              // longest wait for any byte of the reply (and
                                          // for the request to be taken)
  std::size_t maxBodyBytes = 16u << 20;   // more 2xx body bytes received fail the post
  std::size_t maxHeaderBytes = 1u << 20;  // larger status and header lines in all fail it
  std::string rootCertFile;               // PEM file of the roots an https service's
                                          // certificate must chain to; empty: the
                                          // system's trust store
};

// Posts `lines` as a form to `address` and returns the reply text: the
// decoded body of a 2xx reply, "<status line> - " for any other status, or
// the failure text ("Unknown Protocol", "Socket Error # 10061\r\nConnection
// refused.", "Socket Error # 10060\r\nConnection timed out.", "Read timed
// out.", …), which never holds "reqCode". Never throws and writes nothing to
// the run log.
std::string PostForm(const std::string& address, const std::vector<std::string>& lines,
                     const PostOptions& options = {});

// What ConnectOnly found.
struct ConnectReport {
  std::string failure;     // empty when the connection was made
  bool encrypted = false;  // https: the handshake and verification passed
  std::string subject;     // the server's certificate, when encrypted
  long daysLeft = 0;       // days until that certificate expires
  std::string protocol;    // "TLSv1.3"
};

// Opens the connection a post to `address` would open, within the same
// bounds, for https with its handshake and verification, and closes it
// again without sending a request. The failure is the text PostForm would give.
ConnectReport ConnectOnly(const std::string& address, const PostOptions& options = {});

}  // namespace corvale::http
