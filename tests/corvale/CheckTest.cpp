// `corvale --check` against the shop database and loopback peers: every
// answer names its cause, and nothing is ever written to the database, the
// run log or the web service.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "ShopFixture.h"
#include "check/ShopTables.h"
#include "support/HttpPeer.h"
#include "support/SwallowingPort.h"

namespace corvale::test {
namespace {

class CheckTest : public ShopTest {
 protected:
  CheckTest() { db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)"); }

  std::string IniShown() const { return ShownPath(install_.Dir() + "/Corvale.ini"); }
  std::string LogShown() const { return ShownPath(install_.Dir() + "/corvale.log"); }

  RunResult Check(RunOptions options = {}) const { return install_.Run({"--check"}, options); }

  // What a movement reads and writes, as one text to compare before and after.
  std::string Contents() const {
    std::string all;
    for (const char* table : {"tabdisponibile", "tabweberr"})
      for (const std::string& row : Rows(std::string("select * from ") + table + " order by 1, 2"))
        all += row + "\n";
    return all;
  }

  // The check left the shop as it found it: rows, run log.
  void ExpectNothingWritten(const std::string& before) const {
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(install_.Log(), "");
  }
};

bool HasLine(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

#define EXPECT_LINE(out, line) EXPECT_TRUE(HasLine(out, line)) << (out)

TEST_F(CheckTest, EverythingInPlaceSaysAMovementWouldGoThroughAndSendsNoRequest) {
  HttpPeer peer({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  UseIni({"Url=" + peer.Url("/stock/update")});
  const std::string before = Contents();
  RunResult r = Check();
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const std::string ini = IniShown();
  EXPECT_LINE(r.out, "ok    settings file " + ini + ": read");
  EXPECT_LINE(r.out, "      Ip = " + db_.Address());
  EXPECT_LINE(r.out, "      NomeDb = " + db_.Name());
  EXPECT_LINE(r.out, "      Password is set");
  EXPECT_EQ(r.out.find(Cluster().password), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok    database " + db_.Name() + " on " + db_.Address() +
                       " as dba: connected, PostgreSQL "),
            std::string::npos)
      << r.out;
  EXPECT_LINE(r.out, "ok    table tabneg: columns present, may read");
  EXPECT_LINE(r.out, "ok    table tabdisponibile: columns present, may read, insert and update");
  EXPECT_LINE(r.out, "ok    table tabweberr: columns present, may insert");
  EXPECT_LINE(r.out, "ok    web service " + peer.Url("/stock/update") +
                         ": connection opened and closed (no request sent)");
  EXPECT_LINE(r.out, "ok    run log " + LogShown() + ": can be appended to");
  EXPECT_LINE(r.out, "ok    result: a movement would go through");
  peer.Stop();
  for (const std::string& request : peer.Requests()) EXPECT_EQ(request, "");
  ExpectNothingWritten(before);
}

// A role granted exactly the rights the check weighs a run against, and
// nothing more: the check says a movement would go through, and every kind
// of movement does (a new row, an update, a confirmed report, an unconfirmed
// one recorded in tabweberr). A statement that starts to use a column the
// check does not know of is refused here.
TEST_F(CheckTest, RoleGrantedExactlyWhatTheCheckWeighsRecordsEveryMovement) {
  const PgTestRole cassa(db_, "_cassa", "cassa");
  const std::string& role = cassa.Name();
  std::string grants = "grant connect on database " + db_.Name() + " to " + role +
                       ";grant usage on schema public to " + role + ";";
  for (const check::TableUse& use : check::ShopTables()) {
    const auto grant = [&](const std::string& privilege, const std::vector<const char*>& columns) {
      if (columns.empty()) return;
      std::string list;
      if (std::string(columns.front()) != "*")
        for (const char* column : columns) list += (list.empty() ? "(" : ",") + std::string(column);
      if (!list.empty()) list += ")";
      grants += "grant " + privilege + list + " on " + use.table + " to " + role + ";";
    };
    grant("select", use.reads);
    grant("insert", use.inserts);
    grant("update", use.updates);
  }
  db_.Exec(grants);

  // The check's connection (no request), then one post per movement.
  HttpPeer peer({PeerAction::Reply(OkReply(R"({"reqCode":"200"})")),
                 PeerAction::Reply(OkReply(R"({"reqCode":"200"})")),
                 PeerAction::Reply(OkReply(R"({"reqCode":"200"})")),
                 PeerAction::Reply(OkReply("not confirmed"))});
  UseIni({"Utente=" + role, "Password=cassa", "Url=" + peer.Url("/stock"), "MaxRetry=0"});
  const RunResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out.find("FAIL"), std::string::npos) << check.out;
  for (const char* movement : {"N1~ABCDEFGHIJ04~3", "N2~ABCDEFGHIJ04~3", "N1~ABCDEFGHIJ04~1"}) {
    const RunResult r = Run(movement);
    EXPECT_EQ(r.exitCode, 0) << movement << "\n" << r.err;
  }
  EXPECT_EQ(Disponibile(), (Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|4",
                                  "N2|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|13"}));
  EXPECT_EQ(Rows("select codicenegozio, qta from tabweberr"), Lines{"N1|1"});
}

TEST_F(CheckTest, NoSettingsFileShowsTheDefaults) {
  std::filesystem::remove(install_.Dir() + "/Corvale.ini");
  RunResult r = Check();
  EXPECT_LINE(r.out, "ok    settings file " + IniShown() + ": not found, the defaults are in use");
  for (const char* line : {"      MaxRetry = 3", "      Url = ", "      Ip = 127.0.0.1",
                           "      NomeDb = ", "      Utente = dba", "      Password is set",
                           "ok    web service: Url is empty, no movement will be reported"})
    EXPECT_LINE(r.out, line);
}

TEST_F(CheckTest, WrongPasswordNamesTheLogInAndHidesThePassword) {
  install_.WriteIni("[Configurazione]\nIp=" + db_.Address() + "\nNomeDb=" + db_.Name() +
                    "\nUtente=dba\nPassword=not-the-password\n");
  const std::string before = Contents();
  RunResult r = Check();
  EXPECT_EQ(r.exitCode, 1);
  // The server's words come as a run logs them, after the client library's.
  const std::string line = "\nFAIL  database " + db_.Name() + " on " + db_.Address() + " as dba: ";
  const std::size_t at = r.out.find(line);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string rest =
      r.out.substr(at + line.size(), r.out.find('\n', at + 1) - at - line.size());
  EXPECT_NE(rest.find("password authentication failed for user \"dba\". Check Ip, NomeDb, "
                      "Utente and Password in " +
                      IniShown() + " and that the server runs and admits this user."),
            std::string::npos)
      << rest;
  EXPECT_LINE(r.out, "      the shop tables are not checked without a connection");
  EXPECT_LINE(r.out, "FAIL  result: a movement would not go through (1 check failed)");
  EXPECT_EQ(r.out.find("not-the-password"), std::string::npos) << r.out;
  ExpectNothingWritten(before);
}

// A password in Url may hold any character: whatever it holds, no part of
// it is shown, on the settings line or on the web service's.
TEST_F(CheckTest, PasswordInTheUrlIsNeverShown) {
  HttpPeer peer({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  const std::string hostAndPath = peer.Url("/stock").substr(7);
  for (const char* password :
       {"Pw1#Pw2", "Pw1?Pw2", "Pw1/Pw2", "Pw1\\Pw2", "Pw1@Pw2", "Pw1#Pw2?Pw3/Pw4\\Pw5@Pw6"}) {
    UseIni({std::string("Url=http://shop:") + password + "@" + hostAndPath});
    RunResult r = Check();
    EXPECT_LINE(r.out, "      Url = http://***@" + hostAndPath);
    EXPECT_EQ((r.out + r.err).find("Pw"), std::string::npos) << password << "\n" << r.out << r.err;
  }
}

// Each change to the shop's tables, and the line that names it.
TEST_F(CheckTest, TablesThatAreMissingLackAColumnOrARightAreNamed) {
  const std::string notThrough = "FAIL  result: a movement would not go through";
  const std::string notReported =
      "FAIL  result: a movement would be recorded, but its report to the web service could be "
      "lost";
  const struct {
    const char* change;
    std::string line;
    std::string result;
  } cases[] = {
      {"drop table tabart",
       "FAIL  table tabart: not found in database <db>. Check NomeDb in " + IniShown() +
           ", or the user's search_path, or create the shop's tables.",
       notThrough + " (1 check failed)"},
      {"alter table tabdisponibile drop column postgl",
       "FAIL  table tabdisponibile: missing column(s) postgl. The shop's tables must have the "
       "columns a run uses.",
       notThrough + " (1 check failed)"},
      {"revoke insert on tabweberr from dba",
       "FAIL  table tabweberr: dba may not insert codicenegozio, barcode, cpf, articolo, colore, "
       "taglia, postgl, qta, data, ora. Grant INSERT on tabweberr to dba.",
       notReported + " (1 check failed)"},
      {"revoke update on tabdisponibile from dba; revoke select on tabneg from dba",
       "FAIL  table tabdisponibile: dba may not update qta. Grant UPDATE on tabdisponibile to "
       "dba.",
       notThrough + " (2 checks failed)"},
      {"alter table tabdisponibile add column reparto text not null",
       "FAIL  table tabdisponibile: column(s) reparto must have a value, but a run's insert "
       "gives none. Give them a default, or drop their NOT NULL.",
       notThrough + " (1 check failed)"},
      {"alter table tabweberr add column utente text not null",
       "FAIL  table tabweberr: column(s) utente must have a value, but a run's insert gives "
       "none. Give them a default, or drop their NOT NULL.",
       notReported + " (1 check failed)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    PgTestDb db;
    db.Exec(c.change);
    install_.WriteIni(db.IniText());
    RunResult r = Check();
    EXPECT_EQ(r.exitCode, 1);
    std::string line = c.line;
    if (std::size_t at = line.find("<db>"); at != std::string::npos) line.replace(at, 4, db.Name());
    EXPECT_LINE(r.out, line);
    EXPECT_LINE(r.out, c.result);
  }
}

// Row security that applies to the user cannot be proven harmless from the
// catalogue: a warning names the table, and the run shows why (the policy
// hides the row from the update).
TEST_F(CheckTest, RowSecurityForTheUserIsAWarning) {
  db_.Exec(
      "alter table tabdisponibile enable row level security, force row level security;"
      "create policy legge on tabdisponibile for select using (true);"
      "create policy inserisce on tabdisponibile for insert with check (true)");
  RunResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(check.out.find("WARN  table tabdisponibile: row security applies to dba"),
            std::string::npos)
      << check.out;
  RunResult run = Run("N2~ABCDEFGHIJ04~1");
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// A settings file that is read but that a run cannot use as meant: no
// section, a misspelt key, a MaxRetry that would keep a till for hours.
TEST_F(CheckTest, SettingsThatARunWouldIgnoreAreWarnedOf) {
  const struct {
    std::string ini;
    std::string line;
  } cases[] = {
      {db_.IniText() + "Utnete=dba\nMaxRetry=2\n",
       "WARN  settings file " + IniShown() +
           ": key(s) Utnete mean nothing to a run. Check their spelling; the keys are MaxRetry, "
           "Url, Ip, NomeDb, Utente, Password, UrlRootCert, SslMode, SslRootCert."},
      {"[Altro]\nIp=127.0.0.9\n",
       "WARN  settings file " + IniShown() + ": no section [Configurazione] found"},
      {db_.IniText({"Url=http://127.0.0.1:1/s", "MaxRetry=20"}),
       "WARN  MaxRetry 20: a web service that does not answer would keep a run going for up to "
       "17 minutes, with the till waiting."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    install_.WriteIni(c.ini);
    RunResult r = Check();
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
}

// tabweberr's date and time columns narrower than this account's regional
// formats write: the check warns with the width needed, and agrees with the
// run, whose error record is rejected until the columns have that width.
TEST_F(CheckTest, ErrorRecordColumnsNarrowerThanTheRegionalFormatsAreNamed) {
  HttpPeer peer(
      {PeerAction::Reply(OkReply("not confirmed")), PeerAction::Reply(OkReply("not confirmed"))});
  UseIni({"Url=" + peer.Url("/stock/update"), "MaxRetry=0"});
  db_.Exec(
      "alter table tabweberr alter column data type varchar(4), "
      "alter column ora type varchar(4)");
  RunResult check = Check();
  EXPECT_EQ(check.exitCode, 0) << check.out;
  std::string widen;
  for (const std::string column : {"data", "ora"}) {
    const std::string warning = "WARN  table tabweberr: column " + column + ": holds 4 characters";
    const std::size_t at = check.out.find(warning);
    ASSERT_NE(at, std::string::npos) << check.out;
    const std::string line = check.out.substr(at, check.out.find('\n', at) - at);
    const std::string type = " type varchar(";
    const std::size_t width = line.rfind(type);
    ASSERT_NE(width, std::string::npos) << line;
    widen += "alter table tabweberr alter column " + column +
             line.substr(width, line.find(')', width) + 1 - width) + ";";
  }
  EXPECT_EQ(Run("N1~ABCDEFGHIJ04~3").exitCode, 2);
  EXPECT_TRUE(Rows("select * from tabweberr").empty());

  db_.Exec(widen);
  check = Check();
  EXPECT_EQ(check.out.find("WARN"), std::string::npos) << check.out;
  RunResult run = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Rows("select qta from tabweberr"), Lines{"3"});
}

TEST_F(CheckTest, ServiceThatRefusesOrNeverAnswersFailsWithinThePostBound) {
  int closedPort;
  {
    HttpPeer gone({PeerAction::CloseAtOnce()});
    closedPort = gone.Port();
  }
  const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/stock";
  SwallowingPort silent;
  const std::string swallowed = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/stock";
  const struct {
    std::string url;
    std::string cause;
  } cases[] = {
      {refused, "Socket Error # 10061 Connection refused."},
      {swallowed, "Socket Error # 10060 Connection timed out."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    UseIni({"Url=" + c.url});
    RunResult r = Check();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_LINE(r.out,
                "FAIL  result: a movement would be recorded, but its report to the web service "
                "could be lost (1 check failed)");
    EXPECT_LINE(r.out, "FAIL  web service " + c.url + ": " + c.cause + " Check Url in " +
                           IniShown() + " and that the service runs.");
    EXPECT_LT(r.seconds, 40);  // 21 s for the connection, as a post
  }
}

TEST_F(CheckTest, LogThatCannotBeAppendedToIsNamedAndLeftAlone) {
  std::filesystem::create_directory(install_.Dir() + "/corvale.log");
  RunResult r = Check();
  EXPECT_EQ(r.exitCode, 1);
  // The system's words in brackets (Linux says what is in the way).
  const std::string head = "FAIL  run log " + LogShown() + ": File access denied (";
  const std::string tail =
      "). Let this account write the file and its folder, or start corvale in a folder it may "
      "write to.";
  const std::size_t at = r.out.find(head);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
  EXPECT_TRUE(line.ends_with(tail)) << line;
  EXPECT_GT(line.size(), head.size() + tail.size()) << line;
  if (!TestingWindowsBuild()) {
    EXPECT_EQ(line, head + "Is a directory" + tail);
  }
  EXPECT_TRUE(std::filesystem::is_empty(install_.Dir() + "/corvale.log"));
}

// An account without the right to read it (Linux), or another program
// holding it without sharing it (Windows).
TEST_F(CheckTest, SettingsFileThatCannotBeReadIsNoSilentDefault) {
  RunResult r;
  std::string why = "permission denied";
  if (TestingWindowsBuild()) {
    std::future<RunResult> holder = HoldFileWithoutSharing(install_.Dir() + "/Corvale.ini", 8);
    r = Check();
    why = "another program holds it";
    EXPECT_EQ(holder.get().exitCode, 0);
  } else {
    r = RunUnprivileged(install_, {"--check"}, {}, 0600);
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_LINE(r.out, "FAIL  settings file " + IniShown() + ": cannot read it (" + why +
                         "), a run would use the defaults. Let this account read it (where the "
                         "Debian package installed it, add the account to the group corvale).");
}

}  // namespace
}  // namespace corvale::test
