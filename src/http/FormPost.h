#pragma once
// An HTTP/1.0 client for one form post, written for the stock web service:
// the request goes out byte for byte as built here (fixed header order, the
// target exactly as written in the address, form values unencoded), over a
// new IPv4 connection per post. There is no TLS.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvale::http {

// An address split the way the post uses it.
struct Url {
  std::string scheme;  // as written, e.g. "http"
  std::string host;    // as written
  int port = 80;       // 80 when the address names none, -1 when the written
                       // port is not a decimal number from 1 to 65535 (leading
                       // zeros are no part of the number)
  bool portGiven = false;  // false also for "host:" with nothing after the colon
  std::string target;  // path and query exactly as written, "/" when empty, no fragment
};

// Splits `address`: the scheme is what stands before the first "://"; a
// user name and password before "@" are dropped; backslashes before the
// query are taken as "/". Returns false when it has no "://" (nothing else is
// checked here). Any input is safe.
bool SplitUrl(std::string_view address, Url& out);

// The body: the lines each followed by CR LF, trimmed of characters of code
// 32 or less at both ends, CR LF turned to "&", nothing percent-encoded;
// every character above 127 sent as one "?" per UTF-16 code unit, and every
// byte that is not valid UTF-8 as one "?".
std::string FormBody(const std::vector<std::string>& lines);

// Request line, the seven header lines in their fixed order, the empty line
// and the body, as bytes. The request line and the headers are 7-bit: a
// character above 127 goes out as "?" (one per UTF-16 code unit), and so does
// a control character, which could otherwise end the request line early.
std::string BuildRequest(const Url& url, std::string_view body);

struct PostOptions {
  int connectTimeoutMs = 21000;           // longest wait for the connection: what Windows'
                                          // own stack allows by default, not the ~2 minutes
                                          // of this system's retries for a silent host
  int replyTimeoutMs = 120000;            // longest wait for the whole reply, so that a
                                          // service dripping bytes cannot hold the run
  int readTimeoutMs = 30000;              // longest wait for any byte of the reply (and
                                          // for the request to be taken)
  std::size_t maxBodyBytes = 16u << 20;   // more 2xx body bytes received fail the post
  std::size_t maxHeaderBytes = 1u << 20;  // larger status and header lines in all fail it
};

// Posts `lines` as a form to `address` and returns the reply text: the
// decoded body of a 2xx reply, "<status line> - " for any other status, or
// the failure text ("Unknown Protocol", "Socket Error # 10061\r\nConnection
// refused.", "Socket Error # 10060\r\nConnection timed out.", "Read timed
// out.", …), which never holds "reqCode". Never throws and writes nothing to
// the run log.
std::string PostForm(const std::string& address, const std::vector<std::string>& lines,
                     const PostOptions& options = {});

}  // namespace corvale::http
