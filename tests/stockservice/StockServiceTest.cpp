// The stand-in stock service as a process: what it answers to the project's
// own form-post client, what it prints, how it fails on request, and that no
// client can stall it or make it print control sequences.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "ServiceProcess.h"
#include "http/FormPost.h"
#include "http/PostFailure.h"
#include "http/Socket.h"
#include "stockservice/FormText.h"
#include "support/RunCorvale.h"
#include "support/TestCerts.h"

namespace corvale::test {
namespace {

using Lines = std::vector<std::string>;
// The five fields every form post in these tests sends; the first test expects them printed back
// one per line in this order.
const Lines kFields = {"warehouse_reference=Nord", "product_reference=C7", "color_reference=K2",
                       "size=04", "quantity=3"};
// The reply text PostForm gives for a post the service confirms.
const std::string kConfirmed = R"({"reqCode":"200"})";
// The exact text PostForm gives, as the cases below expect it, for a post the service answers with
// status 500.
const std::string k500 = "HTTP/1.1 500 Internal Server Error - ";

// Sends `bytes` on a new connection and returns all the service answers.
std::string RawExchange(int port, const std::string& bytes) {
  http::Socket socket = http::Socket::Connect("127.0.0.1", port, 5000);
  socket.SendAll(bytes, 5000);
  std::string answer;
  char buffer[4096];
  while (std::size_t n = socket.Receive(buffer, sizeof buffer, 5000)) answer.append(buffer, n);
  return answer;
}

TEST(StockService, ConfirmsAndPrintsEachPost) {
  ServiceProcess service;
  EXPECT_EQ(http::PostForm(service.Url("/stock/update?a=1"), kFields), kConfirmed);
  // The body is sent raw: '+' becomes a space and %21 becomes '!', '&' splits off "d", and a piece
  // with no '=' ("d", "x") is printed with an empty value.
  EXPECT_EQ(http::PostForm(service.Url("/"), {"note=a+b%21 c&d", "x"}), kConfirmed);
  // Each post is printed as its number and request line, then one indented decoded field per line,
  // then the status and body it answered.
  EXPECT_EQ(service.Out(),
            "corvale-stockservice: listening on 127.0.0.1:" + std::to_string(service.Port()) +
                "\n"
                "post 1: POST /stock/update?a=1 HTTP/1.0\n"
                "  warehouse_reference=Nord\n"
                "  product_reference=C7\n"
                "  color_reference=K2\n"
                "  size=04\n"
                "  quantity=3\n"
                "  answered 200 {\"reqCode\":\"200\"}\n"
                "post 2: POST / HTTP/1.0\n"
                "  note=a b! c\n"
                "  d=\n"
                "  x=\n"
                "  answered 200 {\"reqCode\":\"200\"}\n");

  // A second service cannot take the port, and says so.
  RunResult second =
      RunProgram(BuiltStockService(), {"--listen", "127.0.0.1:" + std::to_string(service.Port())});
  // Exit status 1 marks a failure at run time, apart from the status 2 that RefusesBadCommandLines
  // expects for a bad command line.
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("cannot bind 127.0.0.1:" + std::to_string(service.Port()) +
                            ": Address already in use"),
            std::string::npos)
      << second.err;

  // The service ends on SIGTERM with status 0 and prints how many posts it served.
  EXPECT_EQ(service.Stop(SIGTERM), 0);
  // Two gives "posts"; NoClientHoldsIt expects the singular "1 post".
  EXPECT_TRUE(service.Out().ends_with("corvale-stockservice: stopped after 2 posts\n"));
}

TEST(StockService, FailsAsTold) {
  // Each case pairs a command line with the replies to three posts in a row: --status alone fails
  // every post, --fail 2 fails the first two, --fail=0 fails none whatever the status, and --reply
  // only changes the confirming body.
  const std::pair<Lines, Lines> cases[] = {
      {{"--status", "500"}, {k500, k500, k500}},
      {{"--fail", "2"}, {k500, k500, kConfirmed}},
      {{"--fail", "1", "--status", "503"},
       {"HTTP/1.1 503 Service Unavailable - ", kConfirmed, kConfirmed}},
      {{"--status=404", "--fail=0"}, {kConfirmed, kConfirmed, kConfirmed}},
      {{"--reply", R"({"reqCode":"500"})"},
       {R"({"reqCode":"500"})", R"({"reqCode":"500"})", R"({"reqCode":"500"})"}},
  };
  for (const auto& [args, replies] : cases) {
    // Names the case in a failure message, since all cases share this loop.
    const std::string label = ::testing::PrintToString(args);
    // A fresh service per case, so the count of failed posts starts over.
    ServiceProcess service(args);
    for (std::size_t i = 0; i < replies.size(); ++i)
      EXPECT_EQ(http::PostForm(service.Url("/stock"), kFields), replies[i])
          << label << " post " << i + 1;
  }
  // The body a failed post carries shows only in the service's output, so it is checked there.
  ServiceProcess failing({"--status", "500"});
  http::PostForm(failing.Url("/stock"), kFields);
  EXPECT_NE(failing.Out().find("  answered 500 {\"reqCode\":\"500\"}\n"), std::string::npos)
      << failing.Out();
}

// Requests that are no form post with a Content-Length body are refused with
// a fitting status, and the service goes on serving.
TEST(StockService, RefusesWhatItCannotRead) {
  // Each case pairs raw request bytes with the start of the answer; a Content-Length beyond any
  // 64-bit number must give 413 rather than 400, and Expect: 100-continue gets the interim 100
  // before the 200.
  const std::pair<std::string, std::string> cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed\r\n"},
      {"hello\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"POST / HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported\r\n"},
      {"POST / HTTP/1.1\r\nContent-Length: 3x\r\n\r\nabc", "HTTP/1.1 400 Bad Request\r\n"},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
       "HTTP/1.1 400 Bad Request\r\n"},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
       "HTTP/1.1 413 Content Too Large\r\n"},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 411 Length Required\r\n"},
      {"POST / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\na=1",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"},
  };
  // One service for all cases, so each refusal must leave it serving the next connection and the
  // closing post.
  ServiceProcess service;
  for (const auto& [request, start] : cases) {
    const std::string answer = RawExchange(service.Port(), request);
    // The 80-byte cut keeps the 20000-byte header case readable in a failure message.
    EXPECT_TRUE(answer.starts_with(start)) << request.substr(0, 80) << "\n" << answer;
  }
  EXPECT_EQ(http::PostForm(service.Url("/stock"), kFields), kConfirmed);
}

// A client that sends part of a request and then nothing is dropped after
// the time-out, and the next post is served; a stop signal ends the service
// even while a client holds its connection.
TEST(StockService, NoClientHoldsIt) {
  ServiceProcess service({"--timeout", "1"});
  http::Socket stalled = http::Socket::Connect("127.0.0.1", service.Port(), 5000);
  // Announces 80 body bytes but sends 9, so the service waits for the rest until its time-out.
  stalled.SendAll("POST /stock HTTP/1.0\r\nContent-Length: 80\r\n\r\nwarehouse", 1000);
  // This post must be confirmed while the stalled connection is still open.
  EXPECT_EQ(http::PostForm(service.Url("/stock"), kFields), kConfirmed);
  EXPECT_NE(service.Out().find("dropped a connection: timed out waiting for the request\n"),
            std::string::npos)
      << service.Out();

  // A connection that sends nothing must not keep the stop from ending the service with status 0.
  http::Socket silent = http::Socket::Connect("127.0.0.1", service.Port(), 5000);
  EXPECT_EQ(service.Stop(SIGINT), 0);
  // The stalled request was dropped, so only the confirmed post counts.
  EXPECT_TRUE(service.Out().ends_with("stopped after 1 post\n")) << service.Out();
}

// With a certificate and key it answers inside TLS; a client that refuses
// the certificate is dropped, and the service goes on.
TEST(StockService, SpeaksTls) {
  const test::TestCerts& certs = test::Certs();
  ServiceProcess service({"--cert", certs.good, "--key", certs.key});
  const std::string https = "https://localhost:" + std::to_string(service.Port()) + "/stock";
  http::PostOptions trusting;
  trusting.rootCertFile = certs.ca;
  // Without the test authority the client refuses the certificate, and it does so the same way on
  // each attempt.
  EXPECT_EQ(http::PostForm(https, kFields), http::PostForm(https, kFields));
  EXPECT_NE(http::PostForm(https, kFields).find("unknown authority"), std::string::npos);
  // Trusting the test authority through rootCertFile turns the same post into a confirmed one.
  EXPECT_EQ(http::PostForm(https, kFields, trusting), kConfirmed);
  EXPECT_EQ(service.Stop(SIGTERM), 0);
  const std::string out = service.Out();
  // rfind at position 0 is a starts-with check; the listening line names "(https)".
  EXPECT_EQ(out.rfind("corvale-stockservice: listening on 127.0.0.1:" +
                          std::to_string(service.Port()) + " (https)\n",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("dropped a connection: TLS handshake failed: "), std::string::npos) << out;
  // Only the trusting post reaches the service as a post; the three refused handshakes print as
  // dropped connections and are not counted.
  EXPECT_NE(out.find("post 1: POST /stock HTTP/1.0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("post 2"), std::string::npos) << out;
}

TEST(StockService, RefusesBadCommandLines) {
  // Each case pairs a command line with part of the error it must print; messages such as "from 0
  // to" are matched without their upper bound.
  const std::pair<Lines, std::string> cases[] = {
      {{}, "--listen is required"},
      {{"--listen", "127.0.0.1:70000"},
       "the port of --listen takes a whole number from 0 to 65535"},
      {{"--listen", "example.org:80"}, "--listen needs an IPv4 address such as 127.0.0.1"},
      {{"--listen", "0", "--status", "200"}, "--status takes a whole number from 300 to 599"},
      {{"--listen", "0", "--fail", "-1"}, "--fail takes a whole number from 0 to"},
      {{"--listen", "0", "--timeout", "0"}, "--timeout takes a whole number from 1 to"},
      {{"--listen", "0", "--reply"}, "--reply needs a value"},
      {{"--listen", "0", "--bogus"}, "unknown option '--bogus'"},
      {{"--listen", "0", "--cert", "c.pem"}, "--cert and --key go together"},
  };
  for (const auto& [args, message] : cases) {
    RunResult r = RunProgram(BuiltStockService(), args);
    // Status 2 for every command-line error, whatever the option.
    EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find(message), std::string::npos) << ::testing::PrintToString(args) << r.err;
  }
}

// Malformed escapes ("50%", "%zz", "%4") stay literal, an empty piece between "&&" is skipped, a
// piece without '=' gets an empty value, only the first '=' splits, and %3D and %26 are decoded
// after splitting, so they split nothing.
TEST(StockServiceText, FormFieldsAreDecodedAsAServiceReadsThem) {
  using Fields = stockservice::FormFields;
  const std::pair<std::string, Fields> cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=x+y%21&&c", {{"a", "x y!"}, {"c", ""}}},
      {"q=50%&r=%zz&s=%4", {{"q", "50%"}, {"r", "%zz"}, {"s", "%4"}}},
      {"k=a=b&%3D=%26", {{"k", "a=b"}, {"=", "&"}}},
      {"", {}},
  };
  for (const auto& [body, fields] : cases)
    EXPECT_EQ(stockservice::DecodeForm(body), fields) << body;
}

TEST(StockServiceText, WhatAClientSentCannotDriveTheTerminal) {
  const std::pair<std::string, std::string> cases[] = {
      {"Nord 04", "Nord 04"},
      {"\x1b[2J\r\n\x7f", "\\x1b[2J\\x0d\\x0a\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      {"\xc2\x9b"
       "31m",
       "\\u009b31m"},
      {"\xff\xc3", "\\xff\\xc3"},
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
  };
  for (const auto& [bytes, shown] : cases)
    EXPECT_EQ(stockservice::Printable(bytes), shown) << ::testing::PrintToString(bytes);
}

}  // namespace
}  // namespace corvale::test
