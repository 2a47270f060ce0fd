// The built program when the database server goes away: stopped before the
// run, or stopped while the run waits in its availability update. The run
// must end with its error, leave no half-made change, and the next run after
// a restart must work. These tests stop the server of the cluster they are
// given, which ctest keeps for them alone.

#include <gtest/gtest.h>

#include <future>

#include "ShopFixture.h"
#include "SlowTrigger.h"
#include "support/PgServer.h"

namespace corvale::test {
namespace {

RunOptions Within(int timeoutMs) {
  RunOptions options;
  options.timeoutMs = timeoutMs;
  return options;
}

// Brings the server up before the shop database is made, in case an earlier
// test was cut short while it was down.
struct ServerUp {
  ServerUp() { StartServer(); }
};

class ServerStopTest : private ServerUp, public ShopTest {
 protected:
  // Whatever happened in the test, the server is up again for the next one
  // and for dropping this test's database.
  void TearDown() override { StartServer(); }

  // Read on a new connection: a restart has ended the fixture's own.
  Lines RowsAfresh(const std::string& sql) const { return Psql(db_.Name(), sql); }
  Lines DisponibileAfresh() const {
    return RowsAfresh("select * from tabdisponibile order by codicenegozio, barcode");
  }

  // The run after a restart works and finds the table as the failed run left it.
  void NextRunWorks(const Lines& before, const Lines& after) {
    EXPECT_EQ(DisponibileAfresh(), before);
    RunResult r = install_.Run({"N1~ABCDEFGHIJ04~3"}, Within(60000));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(DisponibileAfresh(), after);
  }
};

TEST_F(ServerStopTest, ServerDownBeforeTheRun) {
  StopServer("fast");
  RunResult r = install_.Run({"N1~ABCDEFGHIJ04~3"}, Within(60000));
  EXPECT_FALSE(r.timedOut);
  // A refusal on loopback comes at once, long before the connect time-out.
  EXPECT_LT(r.seconds, 10.0);
  EXPECT_EQ(r.exitCode, 1);
  const std::string expected =
      "corvale: connection to server at \"" + db_.Address() + "\", port 5432 failed: ";
  ASSERT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
  // The only line of the run: the error as shown, without the box's full stop.
  EXPECT_EQ(install_.LogMessages(),
            Lines{"LeggiDb - Errore - " + r.err.substr(9, r.err.size() - 11)});

  StartServer();
  NextRunWorks(Lines{kN2Row}, Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|3", kN2Row});
}

// Stopped while the insert (a new row) or the update (N2's row) waits in the
// server: the transaction is lost whole, the statement is reported as
// rejected, and the run ends there, posting nothing.
TEST_F(ServerStopTest, ServerStoppedDuringTheUpdate) {
  struct Case {
    std::string movement;
    std::string mode;
  };
  const Case cases[] = {{"N1~ABCDEFGHIJ04~5", "fast"}, {"N2~ABCDEFGHIJ04~5", "immediate"}};
  Psql(db_.Name(), SlowAvailabilitySql(60));
  for (const Case& c : cases) {
    const std::string shown = c.movement + " (" + c.mode + ")";
    std::future<RunResult> run =
        std::async(std::launch::async, [&] { return install_.Run({c.movement}, Within(90000)); });
    const bool held =
        WaitUntil([&] { return RowsAfresh(kSleepingSessionsSql) != Lines{"0"}; }, 20000);
    EXPECT_TRUE(held) << shown << ": the run never reached the update";
    if (held) StopServer(c.mode);
    RunResult r = run.get();
    StartServer();

    EXPECT_FALSE(r.timedOut) << shown;
    EXPECT_LT(r.seconds, 30.0) << shown;
    EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("corvale: EUniError error ", 0), 0u) << shown << "\n" << r.err;
    Lines log = install_.LogMessages();
    ASSERT_GE(log.size(), 2u) << shown;
    EXPECT_EQ(log[log.size() - 2].rfind("LeggiDb - ", 0), 0u) << shown;
    EXPECT_EQ(log.back().rfind("LeggiDb - Comando rifiutato - EUniError error ", 0), 0u)
        << shown << "\n"
        << log.back();
    EXPECT_EQ(DisponibileAfresh(), Lines{kN2Row}) << shown;
  }
  Psql(db_.Name(), kFastAvailabilitySql);
  NextRunWorks(Lines{kN2Row}, Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|3", kN2Row});
}

}  // namespace
}  // namespace corvale::test
