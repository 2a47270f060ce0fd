// https posts over real loopback connections to the scripted peer speaking
// TLS with throwaway certificates.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http/FormPost.h"
#include "http/Tls.h"
#include "support/HttpPeer.h"
#include "support/StockRequest.h"
#include "support/TestCerts.h"

namespace corvale::http {
namespace {

using test::Certs;
using test::HttpPeer;
using test::OkReply;
using test::PeerAction;

const std::vector<std::string>& kLines = test::kStockLines;
const std::string kConfirmed = "{\"reqCode\":\"200\"}";

// The trusted roots file is the only option changed; an empty name leaves the good certificate
// refused as issued by an unknown authority.
PostOptions Trusting(const std::string& rootFile) {
  PostOptions options;
  options.rootCertFile = rootFile;
  return options;
}

// Inside TLS the request is byte for byte the one plain HTTP sends.
TEST(PostFormTls, SendsTheExactRequestInsideTls) {
  // The plain peer is the reference: its recorded request, with only the Host port swapped, is
  // what the TLS peer must receive.
  HttpPeer plain({PeerAction::Reply(OkReply(kConfirmed))});
  HttpPeer tls({PeerAction::Reply(OkReply(kConfirmed))}, Certs().Identity(Certs().good));
  EXPECT_EQ(PostForm(plain.Url("/stock/update?a=1"), kLines), kConfirmed);
  // Three posts to the same TLS peer, one per host spelling; each must pass the certificate check.
  for (const char* host : {"127.0.0.1", "localhost", "LocalHost"}) {
    const std::string address =
        std::string("https://") + host + ":" + std::to_string(tls.Port()) + "/stock/update?a=1";
    EXPECT_EQ(PostForm(address, kLines, Trusting(Certs().ca)), kConfirmed) << host;
  }
  // Three requests and three handshakes: each post opens its own connection and handshakes afresh.
  ASSERT_EQ(tls.Requests().size(), 3u);
  std::string expected = plain.Requests().at(0);
  const std::string plainHost = "Host: 127.0.0.1:" + std::to_string(plain.Port());
  // The peers differ only in port, so swapping the Host line makes the expected bytes comparable
  // as a whole.
  expected.replace(expected.find(plainHost), plainHost.size(),
                   "Host: 127.0.0.1:" + std::to_string(tls.Port()));
  EXPECT_EQ(tls.Requests().at(0), expected);
  EXPECT_EQ(tls.Handshakes(), 3);
}

// Every refused certificate ends the attempt before a byte of the request
// is sent, with a text that says what is wrong and never "reqCode".
TEST(PostFormTls, RefusedCertificatesSendNothing) {
  const struct {
    std::string cert;
    std::string roots;
    const char* host;
    const char* text;
  } cases[] = {
      {Certs().other, Certs().ca, "127.0.0.1",
       "TLS handshake failed: the certificate of 127.0.0.1 is issued by an unknown authority "
       "(self-signed, or its root is not trusted)"},
      {Certs().good, "", "127.0.0.1",
       "TLS handshake failed: the certificate of 127.0.0.1 is issued by an unknown authority "
       "(self-signed, or its root is not trusted)"},
      {Certs().ca, Certs().otherCa, "localhost",
       "TLS handshake failed: the certificate of localhost is issued by an unknown authority "
       "(self-signed, or its root is not trusted)"},
      {Certs().expired, Certs().ca, "127.0.0.1",
       "TLS handshake failed: the certificate of 127.0.0.1 has expired"},
      {Certs().wrongName, Certs().ca, "127.0.0.1",
       "TLS handshake failed: the certificate is for another name, not for 127.0.0.1"},
      {Certs().wrongName, Certs().ca, "localhost",
       "TLS handshake failed: the certificate is for another name, not for localhost"},
  };
  for (const auto& c : cases) {
    // The authority's own certificate as the server's: self-signed.
    const std::string key = c.cert == Certs().ca ? Certs().dir + "/ca.key" : Certs().key;
    HttpPeer peer({PeerAction::Reply(OkReply(kConfirmed))}, {c.cert, key});
    const std::string address =
        std::string("https://") + c.host + ":" + std::to_string(peer.Port()) + "/stock";
    EXPECT_EQ(PostForm(address, kLines, Trusting(c.roots)), c.text) << c.cert;
    // Stopping the peer makes its counts final; no handshake and one empty recorded request mean a
    // connection came but no request byte arrived.
    peer.Stop();
    EXPECT_EQ(peer.Handshakes(), 0) << c.cert;
    EXPECT_EQ(peer.Requests(), std::vector<std::string>{""}) << c.cert;
  }
}

TEST(PostFormTls, UnreadableRootsFileFails) {
  HttpPeer peer({PeerAction::Reply(OkReply(kConfirmed))}, Certs().Identity(Certs().good));
  const std::string text =
      PostForm(peer.Url("/"), kLines, Trusting(Certs().dir + "/no-such-file.pem"));
  // Only the prefix is pinned, since the rest of the text is the system's reason for the failed
  // read.
  EXPECT_EQ(
      text.rfind(
          "TLS: the trusted roots file " + Certs().dir + "/no-such-file.pem cannot be read: ", 0),
      0u)
      << text;
  // The roots file is read before any handshake starts, so the peer sees none.
  EXPECT_EQ(peer.Handshakes(), 0);
}

// An https address to a plain HTTP port and an http address to a TLS port
// fail cleanly, well within the bounds of a post.
TEST(PostFormTls, MismatchedProtocolsFailCleanly) {
  using Clock = std::chrono::steady_clock;
  HttpPeer plain({PeerAction::Reply(OkReply(kConfirmed))});
  HttpPeer tls({PeerAction::Reply(OkReply(kConfirmed))}, Certs().Identity(Certs().good));
  const std::string plainAsHttps = "https://127.0.0.1:" + std::to_string(plain.Port()) + "/stock";
  const std::string tlsAsHttp = "http://127.0.0.1:" + std::to_string(tls.Port()) + "/stock";

  // start is reset before the second post so the 10 s limit covers only the http-to-TLS post; the
  // first is judged by its text alone.
  auto start = Clock::now();
  const std::string first = PostForm(plainAsHttps, kLines, Trusting(Certs().ca));
  EXPECT_EQ(first.rfind("TLS handshake failed: protocol error (", 0), 0u) << first;
  start = Clock::now();
  const std::string second = PostForm(tlsAsHttp, kLines, Trusting(Certs().ca));
  // Speaking plain HTTP to a TLS port must neither yield the confirmation nor complete a
  // handshake.
  EXPECT_EQ(second.find("reqCode"), std::string::npos) << second;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(tls.Handshakes(), 0);
}

// A reply cut inside a record is a failure; a server that closes between
// records without TLS's own end ends the reply there, as plain HTTP does.
TEST(PostFormTls, ReplyCutInsideARecordFails) {
  // Cut stops inside a TLS record; the Reset case only requires that no confirmation text comes
  // back.
  HttpPeer cut({PeerAction::Cut(OkReply(kConfirmed))}, Certs().Identity(Certs().good));
  EXPECT_EQ(PostForm(cut.Url("/"), kLines, Trusting(Certs().ca)),
            "TLS: the connection was cut in the middle of a record.");
  HttpPeer closing({PeerAction::Reset()}, Certs().Identity(Certs().good));
  const std::string reset = PostForm(closing.Url("/"), kLines, Trusting(Certs().ca));
  EXPECT_EQ(reset.find("reqCode"), std::string::npos) << reset;
}

TEST(PostFormTls, CheckReportsTheCertificate) {
  HttpPeer peer({PeerAction::Reply(OkReply(kConfirmed))}, Certs().Identity(Certs().good));
  // ConnectOnly connects and handshakes but sends no request, which is why the peer records one
  // empty request.
  const ConnectReport report = ConnectOnly(peer.Url("/"), Trusting(Certs().ca));
  EXPECT_EQ(report.failure, "");
  EXPECT_TRUE(report.encrypted);
  EXPECT_EQ(report.subject, "CN=localhost");
  // The 820-day floor relies on the validity Certs() gives the good certificate.
  EXPECT_GE(report.daysLeft, 820);
  EXPECT_EQ(report.protocol, "TLSv1.3");
  peer.Stop();
  EXPECT_EQ(peer.Requests(), std::vector<std::string>{""});
}

TEST(PostFormTls, AddressesTakenAsIpAddresses) {
  for (const char* yes : {"127.0.0.1", "0.0.0.0", "255.255.255.255"})
    EXPECT_TRUE(IsIpv4Literal(yes)) << yes;
  for (const char* no : {"localhost", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.4.", "",
                         "1.2.3.a", "1234.1.1.1"})
    EXPECT_FALSE(IsIpv4Literal(no)) << no;
}

}  // namespace
}  // namespace corvale::http
