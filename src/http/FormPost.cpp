#include "http/FormPost.h"

#include <exception>
#include <memory>
#include <new>
#include <string_view>

#include "http/FormBody.h"
#include "http/PostFailure.h"
#include "http/Reply.h"
#include "http/Request.h"
#include "http/Socket.h"
#include "http/Tls.h"
#include "http/Url.h"
#include "rtl/Text.h"

namespace corvale::http {
namespace {

// The address split for a post; throws PostFailure when no post can be made to it.
Url Target(const std::string& address) {
  Url url;
  if (!SplitUrl(address, url)) throw PostFailure("Unknown Protocol");
  // Any other scheme is spoken as plain HTTP, but only on a port of its own.
  if (!SameTextAscii(url.scheme, "http") && !IsHttps(url) && !url.portGiven)
    throw PostFailure("Unknown Protocol");
  if (url.port < 1) throw PostFailure("Invalid port number.");
  return url;
}

// The connection of a post: the socket, and over it TLS for https.
struct Connection {
  Socket socket;
  std::unique_ptr<TlsSession> tls;

  Connection(const Url& url, const PostOptions& options)
      : socket(Socket::Connect(url.host, url.port, options.connectTimeoutMs)) {
    if (IsHttps(url))
      tls = std::make_unique<TlsSession>(socket, url.host, options.rootCertFile,
                                         options.readTimeoutMs);
  }
  Stream& Channel() { return tls ? static_cast<Stream&>(*tls) : socket; }
};

std::string Post(const std::string& address, const std::vector<std::string>& lines,
                 const PostOptions& options) {
  const Url url = Target(address);
  const std::string body = FormBody(lines);
  const std::string request = BuildRequest(url, body);
  const std::string_view head = std::string_view(request).substr(0, request.size() - body.size());

  // The connection closes when the post ends, whatever the reply's
  // Connection header says: the next post opens its own.
  Connection connection(url, options);
  Stream& channel = connection.Channel();
  channel.SendAll(head, options.readTimeoutMs);
  channel.SendAll(body, options.readTimeoutMs);
  SocketSource source(channel, options.readTimeoutMs, options.replyTimeoutMs);
  return ReadReply(source, options);
}

ConnectReport Connect(const std::string& address, const PostOptions& options) {
  const Url url = Target(address);
  Connection connection(url, options);
  ConnectReport report;
  if (connection.tls) {
    // The handshake ends on the service's side too: no half-open connection
    // in its log.
    connection.tls->Flush(options.readTimeoutMs);
    const PeerCertificate cert = connection.tls->Certificate();
    report.encrypted = true;
    report.subject = cert.subject;
    report.daysLeft = cert.daysLeft;
    report.protocol = cert.protocol;
  }
  return report;
}

// Runs `step` and turns every failure into its text; the texts are short
// enough not to need memory of their own, so even running out of it is
// answered.
template <typename Step>
std::string FailureAsText(Step step) {
  try {
    try {
      return step();
    } catch (const PostFailure& e) {
      return e.what();
    }
  } catch (const std::bad_alloc&) {
    return "Out of memory.";
  } catch (const std::exception&) {
    return "Post failed.";
  } catch (...) {
    return "Post failed.";
  }
}

}  // namespace

std::string PostForm(const std::string& address, const std::vector<std::string>& lines,
                     const PostOptions& options) {
  return FailureAsText([&] { return Post(address, lines, options); });
}

ConnectReport ConnectOnly(const std::string& address, const PostOptions& options) {
  ConnectReport report;
  report.failure = FailureAsText([&] {
    report = Connect(address, options);
    return std::string();
  });
  return report;
}

}  // namespace corvale::http
