// Opening the connection: failures, the default database, reopening.

#include <chrono>
#include <string>

#include "DataModFixture.h"

namespace corvale {
namespace {

using DtaModConnect = DataModOnTestDb;

// The module starts disconnected, and the first DbConnect must land on the fixture's fresh
// database.
TEST_F(DtaModConnect, ConnectsWithTheSettings) {
  EXPECT_FALSE(dm.IsDbConnect());
  EXPECT_NO_THROW(dm.DbConnect());
  EXPECT_TRUE(dm.IsDbConnect());
  EXPECT_EQ(Qry("select current_database(), current_user")->Fields(0).AsString(), db.Name());
  // Connecting again replaces the connection.
  EXPECT_NO_THROW(dm.DbConnect());
  // After the reconnect, the session still runs as the cluster's user that the fixture configured.
  EXPECT_EQ(Qry("select current_user")->Fields(0).AsString(), test::Cluster().user);
}

TEST_F(DtaModConnect, FailureSaysWhyAndNeverShowsThePassword) {
  const std::string address = db.Address();
  struct Case {
    std::string ip, nomeDb, utente, password, expected;
  } cases[] = {
      {test::RefusedAddress(), db.Name(), "dba", "qxv",
       "\"" + test::RefusedAddress() + "\", port 5432 failed: Connection refused"},
      {"", db.Name(), "dba", "qxv", "\"127.0.0.1\", port 5432 failed:"},
      {address, db.Name(), "dba", "Wr0ng-Secret-7",
       "password authentication failed for user \"dba\""},
      {address, db.Name(), "nosuchuser", "Secret-8",
       "password authentication failed for user \"nosuchuser\""},
      {address, "nosuchdb", "dba", "qxv", "database \"nosuchdb\" does not exist"},
      {address, "dbname=postgres", "dba", "qxv", "database \"dbname=postgres\" does not exist"},
      {"no-such-host.invalid", db.Name(), "dba", "qxv",
       "could not translate host name \"no-such-host.invalid\" to address"},
  };
  // Each case overwrites the four connection settings the fixture set, then tries to connect.
  for (const Case& c : cases) {
    uBaseIni::Ip = c.ip;
    uBaseIni::NomeDb = c.nomeDb;
    uBaseIni::Utente = c.utente;
    uBaseIni::Password = c.password;
    // Each attempt is timed, so a case that waits for a time-out instead of failing promptly is
    // caught.
    auto start = std::chrono::steady_clock::now();
    // Failure returns "no error" when nothing is thrown, and that text then fails the prefix
    // check.
    std::string failure = Failure([&] { dm.DbConnect(); });
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The failure must be an EUniError on a single line that names the cause and never contains
    // the password tried.
    EXPECT_EQ(failure.rfind("EUniError: ", 0), 0u) << c.expected << " | " << failure;
    EXPECT_NE(failure.find(c.expected), std::string::npos) << c.expected << " | " << failure;
    EXPECT_EQ(failure.find(c.password), std::string::npos) << failure;
    EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
    EXPECT_FALSE(dm.IsDbConnect()) << c.expected;
    // A refusal or a rejection arrives at once; only silence waits for the time-out.
    EXPECT_LT(seconds, 10.0) << c.expected;
  }
}

TEST_F(DtaModConnect, EmptyNomeDbOpensTheDatabaseNamedLikeTheUser) {
  // A role named like this test's database, so the default lands on it.
  const test::PgTestRole named(db, "", "Role-Pw-3");
  const std::string& role = named.Name();
  // An empty NomeDb, with the role's name as the user, is expected to open the fixture's database.
  uBaseIni::NomeDb = "";
  uBaseIni::Utente = role;
  uBaseIni::Password = "Role-Pw-3";
  EXPECT_NO_THROW(dm.DbConnect());
  EXPECT_EQ(Qry("select current_database()")->Fields(0).AsString(), db.Name());
  dm.Disconnect();
}

TEST_F(DtaModConnect, ClosedConnectionReopensForTheNextQuery) {
  ASSERT_NO_THROW(dm.DbConnect());
  dm.Disconnect();
  EXPECT_FALSE(dm.IsDbConnect());
  // A query on a closed module reopens the connection itself instead of failing.
  EXPECT_EQ(Qry("select 1")->RecordCount(), 1);
  EXPECT_TRUE(dm.IsDbConnect());

  // The server ends the session: the next query fails and closes the
  // connection, the one after opens it again.
  test::PgTestDb::AdminExec(
      "select pg_terminate_backend(pid) from pg_stat_activity where datname = '" + db.Name() +
      "' and application_name = 'corvale'");
  // The session was ended from an admin connection, so this first query fails with EUniError and
  // leaves the module disconnected.
  EXPECT_EQ(Failure([&] { Qry("select 1"); }).rfind("EUniError: ", 0), 0u);
  EXPECT_FALSE(dm.IsDbConnect());
  EXPECT_EQ(Qry("select 2")->Fields(0).AsString(), "2");

  // A statement reopens it too.
  dm.Disconnect();
  // DbExec gives nullopt when the statement is accepted, and CountOf reads from another session,
  // so the row must already be committed.
  EXPECT_EQ(dm.DbExec(Statement("insert into tabneg (codicenegozio) values ('N1')")), std::nullopt);
  EXPECT_EQ(CountOf("tabneg"), "1");
}

}  // namespace
}  // namespace corvale
