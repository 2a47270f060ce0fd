// Posts over real loopback connections to the scripted peer, on both
// systems (through Winsock on Windows, under Wine here).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http/FormPost.h"
#include "support/HttpPeer.h"
#include "support/PeerSockets.h"
#include "support/StockRequest.h"

namespace corvale::http {
namespace {

using test::HttpPeer;
using test::OkReply;
using test::PeerAction;
using test::RefusingPort;

const std::vector<std::string>& kLines = test::kStockLines;
const std::string& kBody = test::kStockBody;
const std::string kConfirmed = "{\"reqCode\":\"200\",\"message\":\"ok\"}";

// The peer records each request's raw bytes, so comparing them with test::StockRequest pins the
// whole request: the path with its query, the Host header and the body.
TEST(PostForm, SendsTheExactRequestAndReturnsTheBody) {
  HttpPeer peer({PeerAction::Reply(OkReply(kConfirmed))});
  EXPECT_EQ(PostForm(peer.Url("/stock/update?a=1"), kLines), kConfirmed);
  // The Host header carries the port the system chose for this peer, so the expected request can
  // only be built after the peer is listening.
  const std::string port = std::to_string(peer.Port());
  EXPECT_EQ(peer.Requests(), std::vector<std::string>{test::StockRequest(
                                 "/stock/update?a=1", "127.0.0.1:" + port, kBody)});
}

// "localhost" needs no look-up, a scheme other than http is spoken as http
// when the address names a port, and leading zeros do not change the port.
TEST(PostForm, LocalhostAndOtherSchemeWithPort) {
  const struct {
    const char* hostPart;
    const char* zeros;
  } cases[] = {{"http://LocalHost", ""}, {"foo://127.0.0.1", ""}, {"http://127.0.0.1", "000"}};
  // Each case gets a fresh peer, so Connections() counts only that case's post.
  for (const auto [hostPart, zeros] : cases) {
    HttpPeer peer({PeerAction::Reply(OkReply("ok"))});
    const std::string host = std::string(hostPart).substr(std::string(hostPart).find("://") + 3);
    EXPECT_EQ(PostForm(hostPart + (":" + (zeros + std::to_string(peer.Port()))) + "/x", kLines),
              "ok")
        << hostPart << " " << zeros;
    ASSERT_EQ(peer.Connections(), 1) << hostPart;
    const std::string request = peer.Requests()[0];
    // rfind at position 0 only matches a prefix, so this checks the request opens with an HTTP/1.0
    // POST line even for the "foo" scheme.
    EXPECT_EQ(request.rfind("POST /x HTTP/1.0\r\n", 0), 0u) << hostPart;
    EXPECT_NE(request.find("\r\nHost: " + host + ":" + std::to_string(peer.Port()) + "\r\n"),
              std::string::npos)
        << hostPart;
  }
}

// One connection per post whatever the reply; the request always arrives
// whole before the peer acts.
TEST(PostForm, RepliesAndFailuresOverLoopback) {
  struct Case {
    const char* name;
    PeerAction action;
    std::string text;
    // Cases that leave options out run with the default bounds and limits.
    PostOptions options = {};
  };
  PostOptions shortWait;
  // A 300 ms read bound makes "silent" and "too late" (reply after 2000 ms) fail quickly.
  shortWait.readTimeoutMs = 300;
  PostOptions smallBody;
  // A 64 KiB cap (1 << 16) lets the endless peers trip the limit quickly; "endless refusal" shows
  // a non-2xx status is still reported from its status line while its body never ends.
  smallBody.maxBodyBytes = 1 << 16;
  PostOptions shortReply;
  // In "dripping" a byte comes every 50 ms, so the 300 ms gap bound never trips; only the 800 ms
  // whole-reply bound can end the post.
  shortReply.readTimeoutMs = 300;
  shortReply.replyTimeoutMs = 800;
  // In "length beyond the limit", a Content-Length of 1 GiB above the body limit is no failure by
  // itself: the close after the short body ends it.
  const Case cases[] = {
      {"to close", PeerAction::Reply("HTTP/1.0 200 OK\r\n\r\n" + kConfirmed), kConfirmed},
      {"chunked",
       PeerAction::Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                         "2\r\nok\r\n0\r\n\r\n"),
       "ok"},
      {"100 then 200", PeerAction::Reply("HTTP/1.1 100 Continue\r\n\r\n" + OkReply("ok")), "ok"},
      {"late but in time", PeerAction::Reply(OkReply("ok"), 100), "ok"},
      {"length beyond the limit, short body",
       PeerAction::Reply("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n" + kConfirmed),
       kConfirmed},
      {"204", PeerAction::Reply("HTTP/1.1 204 No Content\r\n\r\n"), ""},
      {"404", PeerAction::Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnope"),
       "HTTP/1.1 404 Not Found - "},
      {"endless refusal", PeerAction::Endless("HTTP/1.1 500 Oops\r\n\r\n"), "HTTP/1.1 500 Oops - ",
       smallBody},
      {"endless body", PeerAction::Endless("HTTP/1.1 200 OK\r\n\r\n"), "Response body too large.",
       smallBody},
      {"closed early", PeerAction::Reply("HTTP/1.1 200"), "Connection Closed Gracefully."},
      {"closed silently", PeerAction::Reply(""), "Connection Closed Gracefully."},
      {"long line", PeerAction::Reply("HTTP/1.1 200 " + std::string(20000, 'x') + "\r\n"),
       "Max line length exceeded."},
      {"silent", PeerAction::Silent(), "Read timed out.", shortWait},
      {"too late", PeerAction::Reply(OkReply("ok"), 2000), "Read timed out.", shortWait},
      {"dripping", PeerAction::Drip("HTTP/1.0 200 OK\r\n\r\n", 50), "Read timed out.", shortReply},
  };
  // Exactly one recorded request per case shows one connection per post, and the ends_with check
  // shows the full body arrived before the peer acted.
  for (const Case& c : cases) {
    HttpPeer peer({c.action});
    EXPECT_EQ(PostForm(peer.Url("/stock"), kLines, c.options), c.text) << c.name;
    const std::vector<std::string> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u) << c.name;
    EXPECT_TRUE(requests[0].ends_with("\r\n\r\n" + kBody)) << c.name;
  }
}

// With the bounds a run uses, a reply trickling a byte every 10 seconds
// never trips the bound between bytes: the whole reply's bound ends the
// post 30 seconds after the request's last byte.
TEST(PostForm, TricklingReplyEndsThirtySecondsAfterTheRequest) {
  // The 17 bytes of "HTTP/1.0 200 OK\r\n" at one per 10 s would take 170 s, so the status line
  // never completes before the whole-reply bound fires.
  HttpPeer peer({PeerAction::Drip("HTTP/1.0 200 OK\r\n", 10000)});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PostForm(peer.Url("/stock"), kLines), "Read timed out.");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Not before about 30 s proves the 10 s gaps never tripped the read bound; the upper bound shows
  // nothing waited for the drip to finish.
  EXPECT_GE(seconds, 29.5);
  EXPECT_LT(seconds, 35.0);
}

TEST(PostForm, RedirectIsNotFollowed) {
  // The second scripted reply would serve a followed redirect; one connection proves none was made
  // and the 302 status line is the result.
  HttpPeer peer({PeerAction::Reply("HTTP/1.1 302 Found\r\nLocation: /moved\r\n\r\n"),
                 PeerAction::Reply(OkReply(kConfirmed))});
  EXPECT_EQ(PostForm(peer.Url("/stock"), kLines), "HTTP/1.1 302 Found - ");
  EXPECT_EQ(peer.Connections(), 1);
}

// Nothing goes out for an address the post cannot serve.
TEST(PostForm, RefusedAddressesSendNothing) {
  // The peer stays live so a zero connection count shows no address in the list reached it.
  HttpPeer peer({PeerAction::Reply(OkReply(kConfirmed))});
  const std::string hostPort = "127.0.0.1:" + std::to_string(peer.Port());
  const struct {
    std::string address;
    const char* text;
  } cases[] = {
      {hostPort + "/stock", "Unknown Protocol"},
      {"", "Unknown Protocol"},
      {"https://127.0.0.1:0/stock", "Invalid port number."},
      {"ftp://127.0.0.1/stock", "Unknown Protocol"},
      {" http://127.0.0.1/stock", "Unknown Protocol"},
      {"http://127.0.0.1:http/stock", "Invalid port number."},
      {"http://127.0.0.1:000000/stock", "Invalid port number."},
      {"http://127.0.0.1:0065536/stock", "Invalid port number."},
  };
  for (const auto& c : cases) EXPECT_EQ(PostForm(c.address, kLines), c.text) << c.address;
  EXPECT_EQ(peer.Connections(), 0);
}

TEST(PostForm, ConnectionFailures) {
  // Failures are reported with the Windows error numbers (10061, 11001) on both systems.
  RefusingPort refusing;
  const std::string port = std::to_string(refusing.Port());
  const struct {
    std::string address;
    const char* text;
  } cases[] = {
      {"http://127.0.0.1:" + port + "/stock", "Socket Error # 10061\r\nConnection refused."},
      {"http://localhost:" + port + "/stock", "Socket Error # 10061\r\nConnection refused."},
      {"http://no-such-host.invalid/stock", "Socket Error # 11001\r\nHost not found."},
      {"http://[::1]:" + port + "/stock", "Socket Error # 11001\r\nHost not found."},
      {"http://:" + port + "/stock", "Socket Error # 11001\r\nHost not found."},
      {std::string("http://127.0.0.1\0.example/", 26), "Socket Error # 11001\r\nHost not found."},
  };
  for (const auto& c : cases) EXPECT_EQ(PostForm(c.address, kLines), c.text) << c.address;
}

}  // namespace
}  // namespace corvale::http
