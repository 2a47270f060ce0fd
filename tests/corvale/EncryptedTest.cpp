// The movement reported over https with throwaway certificates: confirmed
// inside TLS with the usual request, every refused certificate a failed
// attempt with its retries and error record, and `corvale --check` showing
// the handshake and the certificate.

#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "support/HttpPeer.h"
#include "support/StockRequest.h"
#include "support/TempDir.h"
#include "support/TestCerts.h"

namespace corvale::test {
namespace {

const std::string kBody =
    "warehouse_reference=N3&product_reference=C7&color_reference=K2&size=04&quantity=3";
const std::string kConfirmed = R"({"reqCode":"200"})";

class EncryptedPostTest : public ShopTest {
 protected:
  EncryptedPostTest() {
    db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
    // The trusted roots beside the program, named relative to its folder.
    WriteFile(install_.Dir() + "/roots.pem", ReadFile(Certs().ca));
  }
  void UseService(const std::string& url, const std::string& roots, int maxRetry = 2) {
    UseIni({"Url=" + url, "UrlRootCert=" + roots, "MaxRetry=" + std::to_string(maxRetry)});
  }
  std::size_t ErrorRows() const {
    return std::stoul(db_.Scalar("select count(*) from tabweberr").value());
  }
};

TEST_F(EncryptedPostTest, ConfirmedOverHttpsWithTheExactRequest) {
  HttpPeer peer({PeerAction::Reply(OkReply(kConfirmed))}, Certs().Identity(Certs().good));
  UseService(peer.Url("/stock/update?a=1"), "roots.pem");
  RunResult r = Run("N3~ABCDEFGHIJ04~3~");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(peer.Requests().size(), 1u);
  EXPECT_EQ(peer.Requests()[0],
            StockRequest("/stock/update?a=1", "127.0.0.1:" + std::to_string(peer.Port()), kBody));
  EXPECT_EQ(install_.LogMessages().back(), "LeggiDb - Trovato TabVarCpf");
  EXPECT_EQ(ErrorRows(), 0u);
}

// A certificate the run must not trust: each attempt ends in the handshake,
// before a byte of the request, and the movement is kept in tabweberr.
TEST_F(EncryptedPostTest, RefusedCertificateIsAFailedAttemptEachTime) {
  const struct {
    std::string cert;
    std::string roots;
    const char* why;
  } cases[] = {
      {Certs().other, "roots.pem", "another authority"},
      {Certs().expired, "roots.pem", "expired"},
      {Certs().wrongName, "roots.pem", "another name"},
      {Certs().good, "", "the system's store does not hold the throwaway authority"},
      {Certs().good, "no-such-roots.pem", "no roots file"},
  };
  for (const auto& c : cases) {
    HttpPeer peer({PeerAction::Reply(OkReply(kConfirmed))}, Certs().Identity(c.cert));
    UseService(peer.Url("/stock"), c.roots);
    db_.Exec("delete from tabweberr");
    RunResult r = Run("N3~ABCDEFGHIJ04~3");
    peer.Stop();
    EXPECT_EQ(r.exitCode, 0) << c.why << r.err;
    EXPECT_EQ(peer.Connections(), 3) << c.why;
    EXPECT_EQ(peer.Handshakes(), 0) << c.why;
    for (const std::string& request : peer.Requests()) EXPECT_EQ(request, "") << c.why;
    EXPECT_EQ(install_.LogMessages().back(), "LeggiDb - Errore Post") << c.why;
    EXPECT_EQ(ErrorRows(), 1u) << c.why;
  }
}

// A record cut short is an unconfirmed post: the next attempt confirms it.
TEST_F(EncryptedPostTest, ReplyCutInsideARecordIsRetried) {
  HttpPeer peer({PeerAction::Cut(OkReply(kConfirmed)), PeerAction::Reply(OkReply(kConfirmed))},
                Certs().Identity(Certs().good));
  UseService(peer.Url("/stock"), "roots.pem");
  RunResult r = Run("N3~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(peer.Requests().size(), 2u);
  EXPECT_EQ(ErrorRows(), 0u);
}

bool HasLine(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(EncryptedPostTest, CheckShowsTheHandshakeAndTheCertificate) {
  HttpPeer good({PeerAction::Reply(OkReply(kConfirmed))}, Certs().Identity(Certs().good));
  UseService(good.Url("/stock"), "roots.pem");
  RunResult r = install_.Run({"--check"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r.out, "      UrlRootCert = roots.pem")) << r.out;
  EXPECT_TRUE(HasLine(r.out, "ok    web service " + good.Url("/stock") +
                                 ": connection opened, TLSv1.3 handshake and certificate "
                                 "verified, closed (no request sent)"))
      << r.out;
  EXPECT_NE(r.out.find("\n      certificate CN=localhost, expires in 8"), std::string::npos)
      << r.out;
  good.Stop();
  EXPECT_EQ(good.Requests(), std::vector<std::string>{""});

  HttpPeer expired({PeerAction::Reply(OkReply(kConfirmed))}, Certs().Identity(Certs().expired));
  UseService(expired.Url("/stock"), "roots.pem");
  r = install_.Run({"--check"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_TRUE(HasLine(r.out, "FAIL  web service " + expired.Url("/stock") +
                                 ": TLS handshake failed: the certificate of 127.0.0.1 has "
                                 "expired. Check Url and UrlRootCert in " +
                                 ShownPath(install_.Dir() + "/Corvale.ini") +
                                 " and the service's certificate."))
      << r.out;
}

// The test cluster speaks no TLS: a run that requires it ends before
// anything is written.
TEST_F(EncryptedPostTest, RequireAgainstAServerWithoutTls) {
  UseIni({"SslMode=require"});
  RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("server does not support SSL, but SSL was required"), std::string::npos)
      << r.err;
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

}  // namespace
}  // namespace corvale::test
