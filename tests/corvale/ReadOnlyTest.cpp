// A server that takes no writes (a database set read-only, a standby that Ip
// names after a failover) is refused at connect: nothing looked up, written
// or posted, and the movement may be given again. Likewise a Corvale.ini
// without a user: the operating-system account never stands in for it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "ShopFixture.h"
#include "SlowTrigger.h"
#include "support/HttpPeer.h"

namespace corvale::test {
namespace {

// The hot standby's address, from the cluster's state file.
std::string StandbyAddress() {
  std::ifstream in(std::string(std::getenv("CORVALE_PG_STATE")) + "/env");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("CORVALE_PG_STANDBY_ADDRESS=", 0) == 0) return line.substr(27);
  throw std::runtime_error("no standby recorded: the pgstandby_start test did not run");
}

class ReadOnlyTest : public ShopTest {
 protected:
  ReadOnlyTest() {
    db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  }
  // Runs a movement with `ini` and expects it refused before anything else,
  // with a message that starts with `refusal`.
  void ExpectRefused(const std::string& name, const std::vector<std::string>& ini,
                     const std::string& refusal) {
    HttpPeer service({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
    std::vector<std::string> lines = ini;
    lines.push_back("Url=" + service.Url("/stock"));
    install_.WriteIni("[Configurazione]\n" + [&] {
      std::string text;
      for (const std::string& l : lines) text += l + "\n";
      return text;
    }());
    const std::string before = install_.Log();
    const RunResult r = Run("N1~ABCDEFGHIJ04~3");
    EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("corvale: " + refusal, 0), 0u) << name << "\n" << r.err;
    const Lines log = LogMessagesOf(install_.Log().substr(before.size()));
    ASSERT_EQ(log.size(), 1u) << name;
    EXPECT_EQ(log[0].rfind("LeggiDb - Errore - " + refusal, 0), 0u) << name << "\n" << log[0];
    EXPECT_EQ(service.Requests().size(), 0u) << name;
    EXPECT_EQ(Disponibile(), Lines{kN2Row}) << name;
    // The installer's check says the same before any movement.
    const RunResult check = install_.Run({"--check"});
    EXPECT_EQ(check.exitCode, 1) << name << "\n" << check.out;
    EXPECT_NE(check.out.find(": " + refusal), std::string::npos) << name << "\n" << check.out;
    EXPECT_NE(check.out.find("FAIL  result: a movement would not go through"), std::string::npos)
        << name << "\n"
        << check.out;
  }
};

TEST_F(ReadOnlyTest, ServerThatTakesNoWritesIsRefusedAtConnect) {
  const PgCluster& c = Cluster();
  const std::string standby = StandbyAddress();
  // The standby replays the test database's creation from the primary.
  install_.WriteIni("[Configurazione]\nIp=" + standby + "\nNomeDb=" + db_.Name() +
                    "\nUtente=" + c.user + "\nPassword=" + c.password + "\n");
  ASSERT_TRUE(WaitUntil(
      [&] { return Run("N1~ABCDEFGHIJ04~3").err.find("does not exist") == std::string::npos; },
      20000));
  const std::vector<std::string> standbyIni{"Ip=" + standby, "NomeDb=" + db_.Name(),
                                            "Utente=" + c.user, "Password=" + c.password};
  ExpectRefused("a hot standby", standbyIni,
                "connection to server at \"" + standby +
                    "\", port 5432 failed: session is "
                    "read-only");

  db_.Exec("alter database " + db_.Name() + " set default_transaction_read_only = on");
  ExpectRefused(
      "a read-only database",
      {"Ip=" + c.address, "NomeDb=" + db_.Name(), "Utente=" + c.user, "Password=" + c.password},
      "connection to server at \"" + c.address +
          "\", port 5432 failed: session is "
          "read-only");
  db_.Exec("alter database " + db_.Name() + " reset default_transaction_read_only");

  ExpectRefused("no user",
                {"Ip=" + c.address, "NomeDb=" + db_.Name(), "Utente=", "Password=" + c.password},
                "no database user: Utente is empty in ");
}

}  // namespace
}  // namespace corvale::test
