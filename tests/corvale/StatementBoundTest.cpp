// Another program of the shop system holding locks for as long as it likes:
// the run waits 30 seconds for a statement, not for ever, and its status
// still says whether the movement was recorded.

#include <gtest/gtest.h>

#include <future>

#include "ShopFixture.h"
#include "support/HttpPeer.h"

namespace corvale::test {
namespace {

const std::string kLate =
    "the database did not answer within 30 seconds: the statement was cancelled";

using StatementBoundTest = ShopTest;

// One run waits at its update of a row the other program has locked: after
// 30 seconds it is cancelled and rolled back, status 1, nothing written. The
// other run records its movement and then waits for the locked tabvarcpf:
// status 3, recorded, nothing posted.
TEST_F(StatementBoundTest, HeldLockEndsTheRunAtTheBound) {
  db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  HttpPeer service({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  UseIni({"Url=" + service.Url("/stock"), "MaxRetry=0"});
  PgSession other(db_);
  other.Exec(
      "begin; select * from tabdisponibile where codicenegozio = 'N2' for update;"
      "lock table tabvarcpf in access exclusive mode");
  RunOptions options;
  options.timeoutMs = 90000;
  std::future<RunResult> before =
      std::async(std::launch::async, [&] { return install_.Run({"N2~ABCDEFGHIJ04~3"}, options); });
  const RunResult after = install_.Run({"N1~ABCDEFGHIJ04~3"}, options);
  const RunResult blocked = before.get();
  other.Exec("rollback");
  for (const RunResult* r : {&blocked, &after}) {
    EXPECT_FALSE(r->timedOut);
    EXPECT_GE(r->seconds, 29.0);
    EXPECT_LT(r->seconds, 45.0);
    EXPECT_EQ(r->err, "corvale: " + kLate + ".\n");
  }
  EXPECT_EQ(blocked.exitCode, 1);
  EXPECT_EQ(after.exitCode, 3);
  EXPECT_EQ(Disponibile(), (Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|3", kN2Row}));
  EXPECT_EQ(service.Requests().size(), 0u);
  EXPECT_EQ(install_.LogMessages().back(), "LeggiDb - Errore - " + kLate);
}

}  // namespace
}  // namespace corvale::test
