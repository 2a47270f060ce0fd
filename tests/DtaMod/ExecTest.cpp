// Executing statements: the statement box, values kept apart from the SQL,
// auto-commit and transactions.

#include <chrono>
#include <functional>
#include <string>

#include "DataModFixture.h"
#include "rtl/Process.h"

namespace corvale {
namespace {

using DtaModExec = ConnectedDataMod;

// DbExec with standard error captured: the box text it returned and what it wrote.
struct ExecOutcome {
  // Empty when DbExec accepted the statement; otherwise it holds the box text that DbExec
  // returned.
  std::optional<std::string> box;
  std::string err;
};
// Capture starts before DbExec and ends right after it, so the standard error compared is only
// what this one call wrote. A rejected statement is expected to write the box there as well,
// prefixed with AppTitle() and ": ".
ExecOutcome ExecCapturing(TDataMod& dm, const Statement& sql) {
  ::testing::internal::CaptureStderr();
  ExecOutcome o;
  o.box = dm.DbExec(sql);
  o.err = ::testing::internal::GetCapturedStderr();
  return o;
}

TEST_F(DtaModExec, AcceptedStatementIsCommittedAtOnce) {
  ExecOutcome o = ExecCapturing(
      dm, Statement("insert into tabdisponibile (codicenegozio, barcode, qta) values (")
              .Text("N1")
              .Sql(",")
              .Text("ABCDEFGHIJ04")
              .Sql(",")
              .Number("3")
              .Sql(")"));
  // An accepted statement gives no box, writes nothing, leaves no rejection flag and opens no
  // transaction. The fixture's separate db session can read qta 3, so the row was committed
  // without an explicit end.
  EXPECT_EQ(o.box, std::nullopt);
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(dm.StatementRejected());
  EXPECT_FALSE(dm.InTransazione());
  EXPECT_EQ(db.Scalar("select qta from tabdisponibile where codicenegozio = 'N1'"), "3");
}

TEST_F(DtaModExec, RejectedStatementShowsTheBoxAndTheRunGoesOn) {
  // More values than the protocol carries: the client library refuses the
  // statement before it leaves, and the session goes on.
  Statement tooManyValues("select 0");
  // Each pass adds one Number value, so the statement carries 65536 parameters. That is one more
  // than the 65535 the expected message allows.
  for (int i = 0; i < 65536; ++i) tooManyValues.Sql("+").Number("1");
  struct Case {
    Statement sql;
    std::string box;
  } cases[] = {
      {Statement("insert into nosuchtable values (1)"),
       "EUniError error relation \"nosuchtable\" does not exist"},
      {Statement("update tabdisponibile set qta = qta + ")
           .Number("")
           .Sql(" where barcode = ")
           .Text("B"),
       "EUniError error invalid input syntax for type numeric: \"\""},
      {Statement("insert into tabneg (codicenegozio) values (").Text("N123456789AB").Sql(")"),
       "EUniError error value too long for type character varying(10)"},
      {Statement("insert into tabneg (codicenegozio) values (null)"),
       "EUniError error null value in column \"codicenegozio\" of relation \"tabneg\" violates "
       "not-null constraint"},
      {tooManyValues,
       "EUniError error the statement could not be sent: number of parameters must be between 0 "
       "and 65535"},
  };
  // Every case runs on the same connection, one after another, so each later case also shows that
  // the earlier rejections left the session usable.
  for (const Case& c : cases) {
    ExecOutcome o = ExecCapturing(dm, c.sql);
    EXPECT_EQ(o.box, c.box) << c.sql.DisplayText();
    EXPECT_EQ(o.err, AppTitle() + ": " + c.box + "\n") << c.sql.DisplayText();
    EXPECT_TRUE(dm.IsDbConnect()) << c.sql.DisplayText();
  }
  // The flag is still set after the last rejection, yet the next plain insert returns no box and
  // its row is counted. A rejection does not block later statements.
  EXPECT_TRUE(dm.StatementRejected());
  EXPECT_EQ(dm.DbExec(Statement("insert into tabneg (codicenegozio) values ('N1')")), std::nullopt);
  EXPECT_EQ(CountOf("tabneg"), "1");
}

TEST_F(DtaModExec, QuotesInValuesAreOnlyData) {
  // Both values hold single quotes and SQL text; passed through Text they travel as parameters.
  const std::string sneaky = "A' or '1'='1";
  const std::string dropper = "x'); drop table tabneg; --";
  EXPECT_EQ(
      dm.DbExec(
          Statement("insert into tabneg (codicenegozio, areageografica, ragionesociale) values (")
              .Text("N1")
              .Sql(",")
              .Text(sneaky)
              .Sql(",")
              .Text(dropper)
              .Sql(")")),
      std::nullopt);
  // This row is written directly with area 'A', so there are two rows whose areas differ.
  db.Exec("insert into tabneg (codicenegozio, areageografica) values ('N2', 'A')");
  struct Case {
    std::string area;
    int count;
  } cases[] = {{sneaky, 1}, {"B' or '1'='1", 0}, {"A", 1}};
  for (const Case& c : cases)
    EXPECT_EQ(
        Qry(Statement("select * from tabneg where areageografica = ").Text(c.area))->RecordCount(),
        c.count)
        << c.area;
  // The table still exists and the dropper text was stored byte for byte as ragionesociale.
  EXPECT_EQ(db.Scalar("select ragionesociale from tabneg where codicenegozio = 'N1'"), dropper);
}

TEST_F(DtaModExec, TransactionEndsAsAsked) {
  struct Case {
    const char* name;
    // end closes the open transaction in the way named by name; rowsKept is the text CountOf must
    // then return.
    std::function<void(TDataMod&)> end;
    const char* rowsKept;
  } cases[] = {{"FineTransazione", [](TDataMod& d) { d.FineTransazione(""); }, "1"},
               {"CancellaTransazione", [](TDataMod& d) { d.CancellaTransazione(); }, "0"},
               {"Disconnect", [](TDataMod& d) { d.Disconnect(); }, "0"}};
  for (const Case& c : cases) {
    // The table is emptied at the start of each case, so the count reflects only this case's
    // insert.
    db.Exec("delete from tabneg");
    // Without a transaction both ends do nothing.
    dm.FineTransazione("");
    dm.CancellaTransazione();
    dm.InizioTransazione();
    dm.InizioTransazione();  // already active: no second begin
    EXPECT_TRUE(dm.InTransazione()) << c.name;
    EXPECT_EQ(dm.DbExec(Statement("insert into tabneg (codicenegozio) values ('N1')")),
              std::nullopt);
    // CountOf reads through the fixture's own session, which cannot see rows that dm has not
    // committed yet.
    EXPECT_EQ(CountOf("tabneg"), "0") << c.name << ": not visible before the end";
    // The Disconnect case keeps "0" rows, so a disconnect with a transaction open discards its
    // changes, like CancellaTransazione.
    c.end(dm);
    EXPECT_FALSE(dm.InTransazione()) << c.name;
    EXPECT_EQ(CountOf("tabneg"), c.rowsKept) << c.name;
  }
}

TEST_F(DtaModExec, CommitAfterARejectedStatementIsAnError) {
  dm.InizioTransazione();
  dm.DbExec(Statement("insert into tabneg (codicenegozio) values ('N1')"));
  // The failing statement returns a box but leaves the transaction open. The N1 insert made before
  // it is still pending.
  EXPECT_TRUE(ExecCapturing(dm, Statement("insert into nosuchtable values (1)")).box.has_value());
  EXPECT_TRUE(dm.InTransazione());
  // Ending a transaction that holds a rejected statement raises a failure instead of committing.
  // The transaction is rolled back, so even the earlier N1 insert is gone.
  EXPECT_EQ(Failure([&] { dm.FineTransazione(""); }),
            "EUniError: the transaction was rolled back: a statement in it had failed");
  EXPECT_FALSE(dm.InTransazione());
  EXPECT_EQ(CountOf("tabneg"), "0");
}

// An insert, update or delete that changes no row is rejected like a
// statement the server refused; the count is read for each.
TEST_F(DtaModExec, ChangedRowsAreCounted) {
  struct Case {
    Statement sql;
    std::int64_t changed;
  } cases[] = {
      {Statement("insert into tabneg (codicenegozio) values ('N1'), ('N2')"), 2},
      {Statement("update tabneg set areageografica = 'Nord' where codicenegozio = 'N1'"), 1},
      {Statement("update tabneg set areageografica = 'Sud' where codicenegozio = 'N9'"), 0},
      {Statement("delete from tabneg where codicenegozio = 'N9'"), 0},
      {Statement("select * from tabneg"), -1},
  };
  // DbEsegui returns the number of changed rows: 2 for the two-row insert, 0 for an update or
  // delete that matches nothing, and -1 for a select. It raises nothing for 0, while DbExec on the
  // same unmatched update returns the no-row box.
  for (const Case& c : cases) EXPECT_EQ(dm.DbEsegui(c.sql), c.changed) << c.sql.DisplayText();
  const ExecOutcome o = ExecCapturing(
      dm, Statement("update tabneg set areageografica = 'Sud' where codicenegozio = 'N9'"));
  EXPECT_EQ(o.box, "EUniError error no row was changed: the row is not there for this statement");
  EXPECT_TRUE(dm.StatementRejected());
}

// A statement that another session's lock holds is cancelled at the bound,
// whatever it is, and the session goes on: its transaction rolls back and the
// next statement runs. The cancel goes through a pooler too.
TEST_F(DtaModExec, StatementHeldBeyondTheBoundIsCancelled) {
  // A separate data module with a 700 ms bound, connected on its own, so the fixture's dm keeps
  // its usual bound.
  TDataMod quick(std::chrono::milliseconds(700));
  quick.DbConnect();
  test::PgSession other(db);
  // The other session keeps an access exclusive lock inside an open transaction. Both the insert
  // and the select on tabneg must wait on it until the bound.
  other.Exec("begin; lock table tabneg in access exclusive mode");
  const std::string late =
      "EUniError: the database did not answer within 700 ms: the statement was cancelled";
  struct Case {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"DbExec",
       [&] { quick.DbExec(Statement("insert into tabneg (codicenegozio) values ('N1')")); }},
      {"DbQry",
       [&] {
         // DbQry sets q through its first argument; q starts null and its result is not used here.
         TQuery* q = nullptr;
         quick.DbQry(q, Statement("select * from tabneg"));
       }},
  };
  for (const Case& c : cases) {
    // Each case opens a transaction, so the cancelled statement happens inside one and
    // CancellaTransazione has something to close.
    quick.InizioTransazione();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Failure(c.run), late) << c.name;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower limit of 0.7 s equals the 700 ms bound. The 5 s upper limit allows for the cancel
    // round trip.
    EXPECT_GE(seconds, 0.7) << c.name;
    EXPECT_LT(seconds, 5.0) << c.name;
    EXPECT_TRUE(quick.IsDbConnect()) << c.name;
    quick.CancellaTransazione();
    EXPECT_FALSE(quick.InTransazione()) << c.name;
  }
  // A cancel is raised as a failure, not returned as a box, so it never sets the rejection flag.
  EXPECT_FALSE(quick.StatementRejected());
  // Once the lock is released, a count of 0 shows that the cancelled insert left no row.
  other.Exec("rollback");
  TQuery* q = nullptr;
  quick.DbQry(q, Statement("select count(*) as n from tabneg"));
  EXPECT_EQ(q->FieldByName("n").AsString(), "0");
}

}  // namespace
}  // namespace corvale
