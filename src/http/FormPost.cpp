#include "http/FormPost.h"

#include <exception>
#include <new>
#include <string_view>

#include "http/FormBody.h"
#include "http/PostFailure.h"
#include "http/Reply.h"
#include "http/Request.h"
#include "http/Socket.h"
#include "http/Url.h"
#include "rtl/Text.h"

namespace corvale::http {
namespace {

// The address split for a post; throws PostFailure when no post can be made to it.
Url Target(const std::string& address) {
  Url url;
  if (!SplitUrl(address, url)) throw PostFailure("Unknown Protocol");
  if (SameTextAscii(url.scheme, "https")) throw PostFailure("IOHandler value is not valid");
  // Any other scheme is spoken as plain HTTP, but only on a port of its own.
  if (!SameTextAscii(url.scheme, "http") && !url.portGiven) throw PostFailure("Unknown Protocol");
  if (url.port < 1) throw PostFailure("Invalid port number.");
  return url;
}

std::string Post(const std::string& address, const std::vector<std::string>& lines,
                 const PostOptions& options) {
  const Url url = Target(address);
  const std::string body = FormBody(lines);
  const std::string request = BuildRequest(url, body);
  const std::string_view head = std::string_view(request).substr(0, request.size() - body.size());

  // The connection closes when the post ends, whatever the reply's
  // Connection header says: the next post opens its own.
  Socket socket = Socket::Connect(url.host, url.port, options.connectTimeoutMs);
  socket.SendAll(head, options.readTimeoutMs);
  socket.SendAll(body, options.readTimeoutMs);
  SocketSource source(socket, options.readTimeoutMs, options.replyTimeoutMs);
  return ReadReply(source, options);
}

std::string Connect(const std::string& address, const PostOptions& options) {
  const Url url = Target(address);
  Socket::Connect(url.host, url.port, options.connectTimeoutMs);
  return "";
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

std::string ConnectOnly(const std::string& address, const PostOptions& options) {
  return FailureAsText([&] { return Connect(address, options); });
}

}  // namespace corvale::http
