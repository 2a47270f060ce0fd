// The connection broken while the availability change is being committed,
// by a relay between the program and the database: the status must still
// tell the truth. Broken after the server answered the commit, the movement
// is recorded once and posted; with no server to ask afterwards, the status
// says it may be recorded; broken before the commit reached the server,
// nothing is written and the movement may be given again.

#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "support/HttpPeer.h"
#include "support/PgRelay.h"

namespace corvale::test {
namespace {

const std::string kConfirm = R"({"reqCode":"200"})";
const std::string kN1Insert =
    "LeggiDb - insert into tabdisponibile (codicenegozio,barcode,cpf,articolo,colore,varfor,"
    "taglia,postgl,qta) values ('N1','ABCDEFGHIJ04','C7','A9','K2','K2','L05','04',3)";

class LostCommitTest : public ShopTest {
 protected:
  LostCommitTest() : relay_(db_.Address()) {
    db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
    UseIni({"Ip=" + PgRelay::Address(), "Url=" + service_.Url("/stock"), "MaxRetry=0"});
  }
  std::string N1Quantity() const {
    return db_
        .Scalar(
            "select coalesce(string_agg(qta::text, ','), '<none>') from tabdisponibile "
            "where codicenegozio = 'N1'")
        .value();
  }

  HttpPeer service_{{PeerAction::Reply(OkReply(kConfirm))}};
  PgRelay relay_;
};

// The answer of a commit the server carried out is lost: a new connection
// finds it committed, and the run goes on as if it had answered.
TEST_F(LostCommitTest, CommitAnsweredButLostIsConfirmedAfterwards) {
  relay_.CutEvery({RelayCut::At::kCommit, RelayCut::When::kAfterAnswer});
  const RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(relay_.Cuts(), 1);
  EXPECT_EQ(N1Quantity(), "3");
  const Lines log = install_.LogMessages();
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[5], kN1Insert);
  EXPECT_EQ(log[6], "LeggiDb - Commit confermato dopo la perdita della connessione");
  EXPECT_EQ(log[7], "LeggiDb - Trovato TabVarCpf");
  EXPECT_EQ(service_.Requests().size(), 1u);
}

// The same, but no server can be reached afterwards: after 15 seconds of
// asking the run ends with status 4, saying to check before resending, and
// posts nothing; the movement is in fact recorded.
TEST_F(LostCommitTest, CommitLostWithNoServerToAskEndsWithStatusFour) {
  relay_.CutEvery({RelayCut::At::kCommit, RelayCut::When::kAfterAnswer}, true);
  const RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_GE(r.seconds, 14.0);
  EXPECT_LT(r.seconds, 25.0);
  const std::string message =
      "the connection was lost while the movement was being committed and no server said "
      "afterwards whether it was kept: the movement may be recorded; check before resending it";
  EXPECT_EQ(r.err, "corvale: " + message + ".\n");
  const Lines log = install_.LogMessages();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[5], kN1Insert);
  EXPECT_EQ(log[6], "LeggiDb - Errore - " + message);
  EXPECT_EQ(service_.Requests().size(), 0u);
  EXPECT_EQ(N1Quantity(), "3");
}

// The commit never reached the server: the transaction is rolled back with
// the session, and the status says the movement may be given again.
TEST_F(LostCommitTest, CommitNeverSentEndsWithStatusOne) {
  relay_.CutEvery({RelayCut::At::kCommit, RelayCut::When::kBeforeSending});
  const RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string message =
      "the connection was lost during the commit and the server rolled the transaction back";
  EXPECT_EQ(r.err, "corvale: " + message + ".\n");
  const Lines log = install_.LogMessages();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[5], kN1Insert);
  EXPECT_EQ(log[6], "LeggiDb - Errore - " + message);
  EXPECT_EQ(service_.Requests().size(), 0u);
  EXPECT_EQ(N1Quantity(), "<none>");
  // Given again, it is recorded once.
  relay_.CutEvery({RelayCut::At::kMessage, RelayCut::When::kBeforeSending, 1000});
  EXPECT_EQ(Run("N1~ABCDEFGHIJ04~3").exitCode, 0);
  EXPECT_EQ(N1Quantity(), "3");
}

}  // namespace
}  // namespace corvale::test
