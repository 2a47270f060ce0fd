// A change that touches no row is no success: other programs of the shop
// system delete and rewrite rows, triggers skip changes, row security hides
// rows. The run either records the movement on the row that is there, or says
// that it did not, and then tells the stock service nothing.

#include <gtest/gtest.h>

#include <future>

#include "ShopFixture.h"
#include "SlowTrigger.h"
#include "support/HttpPeer.h"

namespace corvale::test {
namespace {

const std::string kConfirm = R"({"reqCode":"200"})";
const std::string kNoRowBox =
    "EUniError error no row was changed: the row is not there for this statement, 3 times";
const std::string kN2Update =
    "LeggiDb - update tabdisponibile set qta = qta + 3 where barcode = 'ABCDEFGHIJ04' and "
    "codicenegozio = 'N2'";

class ChangedRowsTest : public ShopTest {
 protected:
  ChangedRowsTest() {
    // The item's colour variant is marked: a recorded movement is posted.
    db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  }
};

// Skipped by a trigger or hidden by row security, the change is tried three
// times, then rejected: status 2, the statement and the rejection logged
// once, nothing posted, the stock as it was.
TEST_F(ChangedRowsTest, ChangeThatTouchesNoRowIsRejectedAndNotPosted) {
  const PgTestRole cassa(db_, "_cassa", "cassa");
  const std::string& role = cassa.Name();
  struct Case {
    std::string name;
    std::string setup;  // run by the database's owner
    std::string movement;
    std::string logged;  // the statement's line
    std::string user;    // as whom the run connects; "" for the owner
    std::string undo;
  };
  const std::string skip =
      "create or replace function salta() returns trigger language plpgsql as "
      "$$ begin return null; end $$;";
  const Case cases[] = {
      {"a trigger skips the update",
       skip + "create trigger salta before update on tabdisponibile "
              "for each row execute function salta()",
       "N2~ABCDEFGHIJ04~3", kN2Update, "", "drop trigger salta on tabdisponibile"},
      {"a trigger skips the insert",
       skip + "create trigger salta before insert on tabdisponibile "
              "for each row execute function salta()",
       "N1~ABCDEFGHIJ04~3",
       "LeggiDb - insert into tabdisponibile (codicenegozio,barcode,cpf,articolo,colore,varfor,"
       "taglia,postgl,qta) values ('N1','ABCDEFGHIJ04','C7','A9','K2','K2','L05','04',3)",
       "", "drop trigger salta on tabdisponibile"},
      // The till's role sees the rows and may insert, but no policy lets it
      // update: the update finds nothing.
      {"row security without an update policy",
       "grant select, insert, update on all tables in schema public to " + role +
           ";alter table tabdisponibile enable row level security;"
           "create policy vede on tabdisponibile for select using (true);"
           "create policy aggiunge on tabdisponibile for insert with check (true)",
       "N2~ABCDEFGHIJ04~3", kN2Update, role,
       "alter table tabdisponibile disable row level security;"
       "drop policy vede on tabdisponibile; drop policy aggiunge on tabdisponibile;"
       "revoke all on all tables in schema public from " +
           role},
  };
  for (const Case& c : cases) {
    if (!c.user.empty() && std::getenv("CORVALE_PG_VIA_POOLER") != nullptr) continue;
    db_.Exec(c.setup);
    HttpPeer peer({PeerAction::Reply(OkReply(kConfirm))});
    const std::string log = install_.Log();
    std::vector<std::string> ini{"Url=" + peer.Url("/stock"), "MaxRetry=0"};
    if (!c.user.empty()) ini.insert(ini.end(), {"Utente=" + c.user, "Password=cassa"});
    UseIni(ini);
    const RunResult r = Run(c.movement);
    db_.Exec(c.undo);
    EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err, "corvale: " + kNoRowBox + "\n") << c.name;
    const Lines lines = LogMessagesOf(install_.Log().substr(log.size()));
    ASSERT_EQ(lines.size(), 7u) << c.name;
    EXPECT_EQ(lines[5], c.logged) << c.name;
    EXPECT_EQ(lines[6], "LeggiDb - Comando rifiutato - " + kNoRowBox) << c.name;
    EXPECT_EQ(peer.Requests().size(), 0u) << c.name;
    EXPECT_EQ(Disponibile(), Lines{kN2Row}) << c.name;
  }
}

// Another program deletes and re-inserts the row while the run waits for it
// at its update: the update then finds no row, and the movement is recorded
// on the row that is there now, once, and posted.
TEST_F(ChangedRowsTest, RowRewrittenUnderTheUpdateIsFoundAgain) {
  HttpPeer peer({PeerAction::Reply(OkReply(kConfirm))});
  UseIni({"Url=" + peer.Url("/stock"), "MaxRetry=0"});
  PgSession other(db_);
  other.Exec(
      "begin; delete from tabdisponibile where codicenegozio = 'N2';"
      "insert into tabdisponibile values ('N2', 'ABCDEFGHIJ04', 'C7', 'A9', 'K2', 'K2', 'L05', "
      "'04', 20)");
  std::future<RunResult> run =
      std::async(std::launch::async, [&] { return Run("N2~ABCDEFGHIJ04~3"); });
  // The run's update waits for the other program's lock on the old row.
  const bool waiting = WaitUntil(
      [&] {
        return db_.Scalar(
                   "select count(*) from pg_stat_activity where datname = "
                   "current_database() and wait_event_type = 'Lock'") != "0";
      },
      20000);
  EXPECT_TRUE(waiting);
  other.Exec("commit");
  const RunResult r = run.get();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Disponibile(), Lines{"N2|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|23"});
  const Lines log = install_.LogMessages();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[5], kN2Update);
  EXPECT_EQ(peer.Requests().size(), 1u);
}

// The error record of an unconfirmed post that a trigger skips is a rejected
// statement too: the movement is recorded, the status says what is missing.
TEST_F(ChangedRowsTest, ErrorRecordThatTouchesNoRowIsRejected) {
  db_.Exec(
      "create function salta() returns trigger language plpgsql as $$ begin return null; end $$;"
      "create trigger salta before insert on tabweberr for each row execute function salta()");
  HttpPeer peer({PeerAction::Reply("HTTP/1.1 500 Oops\r\n\r\n")});
  UseIni({"Url=" + peer.Url("/stock"), "MaxRetry=0"});
  const RunResult r = Run("N2~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  const std::string box =
      "EUniError error no row was changed: the row is not there for this statement";
  EXPECT_EQ(r.err, "corvale: " + box + "\n");
  const Lines log = install_.LogMessages();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "LeggiDb - Errore Post");
  EXPECT_EQ(log.back(), "LeggiDb - Comando rifiutato - " + box);
  EXPECT_EQ(Disponibile(), Lines{"N2|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|13"});
}

}  // namespace
}  // namespace corvale::test
