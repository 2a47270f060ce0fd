// Posts over real loopback connections through Winsock (Windows), to a peer
// of this file that serves one connection: the request as sent, the reply's
// end, and the failures by their Windows error numbers. (A peer's reset is
// not among them: Wine reads it as an orderly close.)

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http/FormPost.h"
#include "support/StockRequest.h"

namespace corvale::http {
namespace {

const std::vector<std::string> kLines = {"warehouse_reference=N1", "product_reference=C7",
                                         "color_reference=K2", "size=04", "quantity=3"};
const std::string kBody =
    "warehouse_reference=N1&product_reference=C7&color_reference=K2&size=04&quantity=3";
const std::string kConfirmed = "{\"reqCode\":\"200\",\"message\":\"ok\"}";

// What the peer does once it has the whole request.
enum class Act {
  kReply,   // sends the reply bytes and closes
  kSilent,  // says nothing until the client goes
};

// Listens on 127.0.0.1 on a port the system chooses and serves one
// connection in a thread of its own.
class OneConnectionPeer {
 public:
  OneConnectionPeer(Act act, std::string reply) : act_(act), reply_(std::move(reply)) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    if (listen_ == INVALID_SOCKET ||
        bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_, 1) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on loopback: " + std::to_string(WSAGetLastError()));
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OneConnectionPeer() {
    Finish();
    WSACleanup();
  }
  OneConnectionPeer(const OneConnectionPeer&) = delete;
  OneConnectionPeer& operator=(const OneConnectionPeer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Waits for the connection to end; the request's bytes as received ("" when
  // nobody connected).
  std::string Finish() {
    if (listen_ != INVALID_SOCKET) {
      // Ends a wait for a connection that never came.
      closesocket(listen_);
      listen_ = INVALID_SOCKET;
    }
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void Serve() {
    SOCKET s = accept(listen_, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    ReadRequest(s);
    if (act_ == Act::kReply) {
      for (std::size_t sent = 0; sent < reply_.size();) {
        const int n = send(s, reply_.data() + sent, static_cast<int>(reply_.size() - sent), 0);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      shutdown(s, SD_SEND);
    } else {
      char byte;
      while (recv(s, &byte, 1, 0) > 0) {
      }
    }
    closesocket(s);
  }

  // The header block, then as many body bytes as it announces.
  void ReadRequest(SOCKET s) {
    char buf[4096];
    for (;;) {
      const std::size_t end = request_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::size_t length = request_.find("\r\nContent-Length: ");
        const std::size_t body =
            length == std::string::npos ? 0 : std::stoul(request_.substr(length + 18));
        if (request_.size() >= end + 4 + body) return;
      }
      const int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return;
      request_.append(buf, static_cast<std::size_t>(n));
    }
  }

  Act act_;
  std::string reply_;
  SOCKET listen_ = INVALID_SOCKET;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

TEST(PostFormWindows, SendsTheExactRequestAndReturnsTheBody) {
  OneConnectionPeer peer(Act::kReply,
                         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kConfirmed.size()) +
                             "\r\n\r\n" + kConfirmed);
  EXPECT_EQ(PostForm(peer.Url("/stock/update?a=1"), kLines), kConfirmed);
  EXPECT_EQ(peer.Finish(), test::StockRequest("/stock/update?a=1", peer.Url("").substr(7), kBody));
}

// One connection per post; the request always arrives whole before the peer acts.
TEST(PostFormWindows, RepliesAndFailuresOverLoopback) {
  struct Case {
    const char* name;
    Act act;
    std::string reply;
    std::string text;
    PostOptions options = {};
  };
  PostOptions shortWait;
  shortWait.readTimeoutMs = 300;
  const Case cases[] = {
      {"to close", Act::kReply, "HTTP/1.0 200 OK\r\n\r\n" + kConfirmed, kConfirmed},
      {"chunked", Act::kReply,
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", "ok"},
      {"404", Act::kReply, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope",
       "HTTP/1.1 404 Not Found - "},
      {"closed early", Act::kReply, "HTTP/1.1 200", "Connection Closed Gracefully."},
      {"closed silently", Act::kReply, "", "Connection Closed Gracefully."},
      {"silent", Act::kSilent, "", "Read timed out.", shortWait},
  };
  for (const Case& c : cases) {
    OneConnectionPeer peer(c.act, c.reply);
    EXPECT_EQ(PostForm(peer.Url("/stock"), kLines, c.options), c.text) << c.name;
    EXPECT_TRUE(peer.Finish().ends_with("\r\n\r\n" + kBody)) << c.name;
  }
}

TEST(PostFormWindows, ConnectionFailures) {
  // A loopback port that refuses connections: bound, never listening.
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  SOCKET bound = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(getsockname(bound, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string port = std::to_string(ntohs(addr.sin_port));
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
  closesocket(bound);
  WSACleanup();
}

}  // namespace
}  // namespace corvale::http
