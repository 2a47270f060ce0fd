// Reading replies from memory: every shape of reply, the decoding of the
// body and the failures, each also fed one byte at a time.

#include <gtest/gtest.h>

#include <string>

#include "http/ByteSource.h"
#include "http/PostFailure.h"
#include "http/Reply.h"

namespace corvale::http {
namespace {

// The reply text for `raw`, or the failure text; the same whether the bytes
// come all at once or one by one.
std::string Read(const std::string& raw, const PostOptions& options = {}) {
  std::string texts[2];
  const std::size_t pieces[2] = {1 << 20, 1};
  for (int i = 0; i < 2; ++i) {
    MemorySource source(raw, pieces[i]);
    try {
      texts[i] = ReadReply(source, options);
    } catch (const PostFailure& e) {
      texts[i] = e.what();
    }
  }
  EXPECT_EQ(texts[0], texts[1]) << "bytes one by one: " << raw;
  return texts[0];
}

struct Case {
  std::string raw;
  std::string text;
};

TEST(Reply, Shapes) {
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", "hello"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort", "short"},
      // A confirmation whose Content-Length is beyond the 16 MiB limit.
      {"HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\n{\"reqCode\":\"200\"}",
       "{\"reqCode\":\"200\"}"},
      {"HTTP/1.1 200 OK\r\nContent-Length: nonsense\r\n\r\nto the end", "to the end"},
      {"HTTP/1.0 200 OK\r\n\r\n{\"reqCode\":\"200\"}\r\nmore", "{\"reqCode\":\"200\"}\r\nmore"},
      {"HTTP/1.1 201 Created\r\ncontent-length: 2\r\n\r\nok", "ok"},
      {"HTTP/1.1 200 OK\nContent-Length: 2\n\nok", "ok"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n"
       "5;name=value\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n",
       "hello world"},
      {"HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n",
       "0123456789"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", "abc"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", "abc"},
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\nX: y\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       "ok"},
      {"HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello", ""},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", "HTTP/1.1 404 Not Found - "},
      {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n\r\n", "HTTP/1.1 302 Found - "},
      {"HTTP/1.1 304 Not Modified\r\n\r\n", "HTTP/1.1 304 Not Modified - "},
      {"HTTP/1.1 101 Switching Protocols\r\n\r\n", "HTTP/1.1 101 Switching Protocols - "},
      {"HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n"
       "4\r\n{\"re\r\n10\r\nqCode\":\"200\"}xxx\r\n0\r\n\r\n",
       "HTTP/1.1 500 Internal Server Error - "},
      {"HTTP/1.1 199 Odd\r\n\r\n", "HTTP/1.1 199 Odd - "},
      {"HTTP/1.1 300 Multiple\r\n\r\n", "HTTP/1.1 300 Multiple - "},
      {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n",
       "HTTP/1.1 401 Unauthorized - "},
      // Bytes above 127 in the status line read as one "?" each.
      {"HTTP/1.1 503 Non disponibile \xC3\xA8\r\n\r\n", "HTTP/1.1 503 Non disponibile ?? - "},
      // Not a status code: -1, a protocol error like any other.
      {"HTTP/1.1 OK\r\n\r\nbody", "HTTP/1.1 OK - "},
      {"HTTP/1.1\r\n\r\n", "HTTP/1.1 - "},
      {"HTTP/1.1  200 OK\r\n\r\nbody", "HTTP/1.1  200 OK - "},
      {"{\"reqCode\":\"200\"}\n\nx", "{\"reqCode\":\"200\"} - "},
      {"\r\n\r\n", " - "},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.raw), c.text) << c.raw;
}

TEST(Reply, BodyDecodedByCharset) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: ";
  const Case cases[] = {
      {"text/plain; charset=utf-8\r\n\r\ncaff\xC3\xA8", "caff\xC3\xA8"},
      {"application/json;Charset=\"UTF-8\"\r\n\r\ncaff\xC3\xA8", "caff\xC3\xA8"},
      {"text/plain; charset=ISO-8859-1\r\n\r\ncaff\xE8", "caff\xC3\xA8"},
      {"text/plain; charset=windows-1252\r\n\r\n\x80", "\xE2\x82\xAC"},
      {"text/plain; charset=us-ascii\r\n\r\ncaff\xE8", "caff?"},
      // No charset, or one the system does not know: byte for byte as ISO-8859-1.
      {"text/plain\r\n\r\ncaff\xE8", "caff\xC3\xA8"},
      {"text/plain\r\n\r\ncaff\xC3\xA8", "caff\xC3\x83\xC2\xA8"},
      {"text/plain; charset=no-such-set\r\n\r\ncaff\xE8", "caff\xC3\xA8"},
      // The reply cannot hand the converter options of its own.
      {"text/plain; charset=utf-8//IGNORE\r\n\r\ncaff\xE8", "caff\xC3\xA8"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(head + c.raw), c.text) << c.raw;
}

TEST(Reply, Failures) {
  struct Failure {
    std::string raw;
    std::string text;
    PostOptions options = {};
  };
  PostOptions small;
  small.maxBodyBytes = 10;
  small.maxHeaderBytes = 200;
  const std::string longLine(16385, 'x');
  const Failure cases[] = {
      {"", "Connection Closed Gracefully."},
      {"HTTP/1.1 200 OK", "Connection Closed Gracefully."},
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", "Connection Closed Gracefully."},
      {"HTTP/1.1 100 Continue\r\n\r\n", "Connection Closed Gracefully."},
      {"HTTP/1.1 200 " + longLine + "\r\n\r\n", "Max line length exceeded."},
      {"HTTP/1.1 200 OK\r\nX: " + longLine + "\r\n\r\n", "Max line length exceeded."},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + longLine + "\r\n",
       "Max line length exceeded."},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       "Invalid chunk size in reply."},
      // Only bytes received count against the limit, whatever length was announced.
      {"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n01234567890", "Response body too large.",
       small},
      {"HTTP/1.1 200 OK\r\nContent-Length: 999999999999999999\r\n\r\n01234567890",
       "Response body too large.", small},
      {"HTTP/1.1 200 OK\r\n\r\n01234567890", "Response body too large.", small},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: "
       "chunked\r\n\r\n6\r\n012345\r\n5\r\n67890\r\n0\r\n\r\n",
       "Response body too large.", small},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFF\r\n"
       "01234567890",
       "Response body too large.", small},
      {"HTTP/1.1 200 OK\r\n" + std::string(20, 'X') + std::string(200, 'y') + "\r\n\r\n",
       "Response header too large.", small},
  };
  for (const Failure& c : cases) EXPECT_EQ(Read(c.raw, c.options), c.text) << c.raw.substr(0, 120);
}

// The limits themselves are still allowed, and a refused post's long body
// never hides its status line.
TEST(Reply, Limits) {
  PostOptions small;
  small.maxBodyBytes = 10;
  const std::string longest(16384 - 13, 'x');
  const Case cases[] = {
      {"HTTP/1.1 500 " + longest + "\r\n\r\n", "HTTP/1.1 500 " + longest + " - "},
      {"HTTP/1.1 500 " + longest + "\n\n", "HTTP/1.1 500 " + longest + " - "},
      {"HTTP/1.1 200 OK\r\n\r\n0123456789", "0123456789"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: "
       "chunked\r\n\r\n0000000000000000000a\r\n0123456789\r\n0\r\n\r\n",
       "0123456789"},
      // An announced length beyond the limit is no body yet: a connection that
      // closes sooner ends the body, and a body within the limit is the reply.
      {"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789", "0123456789"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 999999999999999999\r\n\r\nok", "ok"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFF\r\nok", "ok"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n01234\r\nB\r\n56789",
       "0123456789"},
      {"HTTP/1.1 404 Not Found\r\n\r\n" + std::string(100, 'x'), "HTTP/1.1 404 Not Found - "},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 100000\r\n\r\nxx", "HTTP/1.1 404 Not Found - "},
      {"HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       "HTTP/1.1 404 Not Found - "},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.raw, small), c.text) << c.raw.substr(0, 120);
}

}  // namespace
}  // namespace corvale::http
