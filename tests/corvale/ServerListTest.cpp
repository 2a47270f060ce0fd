// Ip naming several servers, with the cluster as the only one that answers:
// a server that refuses is passed over without a trace in the run, and when
// none takes the movement the message names each server tried.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ShopFixture.h"

namespace corvale::test {
namespace {

class ServerListTest : public ShopTest {
 protected:
  void UseServers(const std::string& ip, const std::string& password) {
    const PgCluster& c = Cluster();
    install_.WriteIni("[Configurazione]\nIp=" + ip + "\nNomeDb=" + db_.Name() +
                      "\nUtente=" + c.user + "\nPassword=" + password + "\n");
  }
};

TEST_F(ServerListTest, RefusingServerFirstIsPassedOverUnseen) {
  // The same movement with the cluster alone and behind a server that
  // refuses: the same run, the same log.
  const RunResult alone = Run("N2~ABCDEFGHIJ04~3");
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  const Lines aloneLog = install_.LogMessages();

  UseServers(RefusedAddress() + ", " + db_.Address(), Cluster().password);
  const RunResult listed = Run("N2~ABCDEFGHIJ04~3");
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  Lines log = install_.LogMessages();
  ASSERT_EQ(log.size(), 2 * aloneLog.size());
  EXPECT_EQ(Lines(log.begin() + static_cast<long>(aloneLog.size()), log.end()), aloneLog);
  EXPECT_EQ(Disponibile(), Lines{"N2|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|16"});
}

TEST_F(ServerListTest, NoServerTakesTheMovementAndEachOneIsNamed) {
  UseServers(RefusedAddress() + "," + db_.Address(), "not-the-password");
  const RunResult run = Run("N2~ABCDEFGHIJ04~3");
  EXPECT_EQ(run.exitCode, 1);
  // One line: each server's words, the refusing one first.
  ASSERT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  const std::size_t refused =
      run.err.find("connection to server at \"" + RefusedAddress() + "\", port 5432 failed: ");
  const std::size_t cluster = run.err.find("; connection to server at \"" + db_.Address() +
                                           "\", port 5432 failed: FATAL:  password authentication "
                                           "failed for user \"" +
                                           Cluster().user + "\"");
  EXPECT_NE(refused, std::string::npos) << run.err;
  EXPECT_NE(cluster, std::string::npos) << run.err;
  EXPECT_LT(refused, cluster);
  EXPECT_EQ(run.err.find("not-the-password"), std::string::npos);
  const Lines log = install_.LogMessages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().rfind("LeggiDb - Errore - connection to server at \"" + RefusedAddress(), 0),
            0u)
      << log.back();
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

}  // namespace
}  // namespace corvale::test
