// The movement recorded over TLS to a cluster that admits TLS sessions only,
// its server certificate from a throwaway authority: SslMode and SslRootCert
// decide, and nothing else (no ~/.postgresql files, no PGSSL* variables).

#include <gtest/gtest.h>

#include <filesystem>

#include "ShopFixture.h"
#include "support/TempDir.h"

namespace corvale::test {
namespace {

const std::string kN1Row = "N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|3";

class EncryptedDbTest : public ShopTest {
 protected:
  EncryptedDbTest() {
    // The server's root beside the program, named relative to its folder.
    WriteFile(install_.Dir() + "/db-roots.pem", ReadFile(Cluster().tlsDir + "/ca.pem"));
  }
  // Corvale.ini with `ip` in place of the cluster's address.
  void UseSettings(const std::string& ip, const std::vector<std::string>& extra) {
    std::string ini = db_.IniText(extra);
    const std::string own = "Ip=" + db_.Address() + "\n";
    ini.replace(ini.find(own), own.size(), "Ip=" + ip + "\n");
    install_.WriteIni(ini);
  }
};

TEST_F(EncryptedDbTest, VerifyFullRecordsTheMovement) {
  UseIni({"SslMode=verify-full", "SslRootCert=db-roots.pem"});
  RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Disponibile(), (Lines{kN1Row, kN2Row}));

  r = install_.Run({"--check"});
  EXPECT_NE(r.out.find(" as dba: connected, PostgreSQL "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", encrypted with TLSv1.3, TLS_"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" (SslMode = verify-full)\n"), std::string::npos) << r.out;
}

// Modes that connect: require without roots, verify-ca at an address the
// certificate does not name.
TEST_F(EncryptedDbTest, RequireAndVerifyCaConnect) {
  const struct {
    std::string ip;
    std::vector<std::string> extra;
  } cases[] = {
      {db_.Address(), {"SslMode=require"}},
      {db_.Address(), {"SslMode=REQUIRE", "SslRootCert=no-such-file.pem"}},
      {Cluster().otherAddress, {"SslMode=verify-ca", "SslRootCert=db-roots.pem"}},
  };
  int quantity = 0;
  for (const auto& c : cases) {
    UseSettings(c.ip, c.extra);
    RunResult r = Run("N1~ABCDEFGHIJ04~1");
    EXPECT_EQ(r.exitCode, 0) << c.extra[0] << r.err;
    ++quantity;
  }
  EXPECT_EQ(db_.Scalar("select qta from tabdisponibile where codicenegozio = 'N1'"),
            std::to_string(quantity));
}

// Every refusal ends the run before anything is written (status 1), with
// the reason on standard error.
TEST_F(EncryptedDbTest, RefusedConnectionsWriteNothing) {
  const std::string other = Cluster().otherAddress;
  const std::string roots = ShownPath(install_.Dir() + "/no-such-file.pem");
  const struct {
    std::string ip;
    std::vector<std::string> extra;
    std::string text;
  } cases[] = {
      {db_.Address(), {}, "no encryption"},
      {db_.Address(), {"SslMode="}, "no encryption"},
      {other,
       {"SslMode=verify-full", "SslRootCert=db-roots.pem"},
       "does not match host name \"" + other + "\""},
      {db_.Address(),
       {"SslMode=verify-full", "SslRootCert=" + ShownPath(Cluster().tlsDir + "/other-ca.pem")},
       "certificate verify failed"},
      {db_.Address(),
       {"SslMode=verify-ca", "SslRootCert=no-such-file.pem"},
       "root certificate file \"" + roots + "\" does not exist"},
      {db_.Address(),
       {"SslMode=verify-full"},
       TestingWindowsBuild() ? "SslMode=verify-full needs SslRootCert here"
                             : "certificate verify failed"},
      {db_.Address(), {"SslMode=encrypted"}, "invalid sslmode value: \"encrypted\""},
  };
  for (const auto& c : cases) {
    UseSettings(c.ip, c.extra);
    RunResult r = Run("N1~ABCDEFGHIJ04~3");
    const std::string what = c.extra.empty() ? "no SslMode" : c.extra[0];
    EXPECT_EQ(r.exitCode, 1) << what;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(install_.LogMessages().back().rfind("LeggiDb - Errore - ", 0), 0u) << what;
  }
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// The library's own places for roots, client certificate, key and
// revocation list, and its PGSSL* variables, change nothing.
TEST_F(EncryptedDbTest, NothingButTheSettingsDecides) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "a Linux home folder and environment";
  TempDir home;
  std::filesystem::create_directories(home.Path() + "/.postgresql");
  // A root that would refuse the server, and a client certificate that
  // cannot be read: either, if used, fails the connection.
  WriteFile(home.Path() + "/.postgresql/root.crt", ReadFile(Cluster().tlsDir + "/other-ca.pem"));
  WriteFile(home.Path() + "/.postgresql/postgresql.crt", "not a certificate");
  WriteFile(home.Path() + "/.postgresql/postgresql.key", "not a key");
  WriteFile(home.Path() + "/.postgresql/root.crl", "not a list");
  RunOptions options;
  options.env = {{"HOME", home.Path()},
                 {"PGSSLMODE", "disable"},
                 {"PGSSLROOTCERT", Cluster().tlsDir + "/other-ca.pem"},
                 {"PGSSLCERT", home.Path() + "/.postgresql/postgresql.crt"}};
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"SslMode=require"},
        std::vector<std::string>{"SslMode=verify-full", "SslRootCert=db-roots.pem"}}) {
    UseIni(extra);
    RunResult r = install_.Run({"N1~ABCDEFGHIJ04~1"}, options);
    EXPECT_EQ(r.exitCode, 0) << extra[0] << r.err;
  }
  EXPECT_EQ(db_.Scalar("select qta from tabdisponibile where codicenegozio = 'N1'"), "2");
}

}  // namespace
}  // namespace corvale::test
