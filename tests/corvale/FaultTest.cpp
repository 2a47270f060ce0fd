// The built program when its surroundings fail: a database that is slow or
// drops the session, a web service that misbehaves, a run log that cannot be
// written or disappears, a settings file of any shape. Each run must end
// within a bound, say what happened, and leave the availability changed whole
// or not at all.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <stdexcept>

#include "ShopFixture.h"
#include "SlowTrigger.h"
#include "support/HttpPeer.h"
#include "support/PrivateNetwork.h"

namespace corvale::test {
namespace {

const std::string kConfirm = R"({"reqCode":"200"})";

RunOptions Within(int timeoutMs, const std::string& cwd = "") {
  RunOptions options;
  options.timeoutMs = timeoutMs;
  options.cwd = cwd;
  return options;
}

// `ascii` as UTF-16 without the byte-order mark, little- or big-endian.
std::string Utf16(const std::string& ascii, bool littleEndian) {
  std::string out;
  for (char c : ascii) {
    out += littleEndian ? c : '\0';
    out += littleEndian ? '\0' : c;
  }
  return out;
}

std::string Garbage(std::size_t size) {
  std::mt19937 random(20150603);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

class FaultTest : public ShopTest {
 protected:
  std::size_t ErrorRows() const {
    return std::stoul(db_.Scalar("select count(*) from tabweberr").value());
  }
  std::string N1Quantity() const {
    return db_
        .Scalar(
            "select string_agg(qta::text, ',') from tabdisponibile "
            "where codicenegozio = 'N1' and barcode = 'ABCDEFGHIJ04'")
        .value_or("<none>");
  }

  // Runs `movement` in `cwd` (the install folder when empty) with its
  // availability update held in the server for `holdSeconds`, and calls
  // `meanwhile` once the run is waiting there.
  RunResult RunHeldInTheUpdate(const std::string& movement, const std::string& cwd,
                               const std::function<void()>& meanwhile, int holdSeconds = 5) {
    db_.Exec(SlowAvailabilitySql(holdSeconds));
    const RunOptions options = Within(60000, cwd);
    std::future<RunResult> run =
        std::async(std::launch::async, [&] { return install_.Run({movement}, options); });
    const bool held =
        WaitUntil([&] { return db_.Scalar(kSleepingSessionsSql).value_or("0") != "0"; }, 20000);
    EXPECT_TRUE(held) << "the run of " << movement << " never reached the update";
    if (held) meanwhile();
    RunResult r = run.get();
    db_.Exec(kFastAvailabilitySql);
    EXPECT_FALSE(r.timedOut) << movement;
    return r;
  }
};

// A slow database is waited for, and two runs for the same new item, the
// second held behind the first one's lock, still leave one row.
TEST_F(FaultTest, SlowDatabaseIsWaitedFor) {
  db_.Exec(SlowAvailabilitySql(2));
  std::future<RunResult> first = std::async(
      std::launch::async, [&] { return install_.Run({"N1~ABCDEFGHIJ04~3"}, Within(60000)); });
  const RunResult second = install_.Run({"N1~ABCDEFGHIJ04~4"}, Within(60000));
  for (const RunResult& r : {first.get(), second}) {
    EXPECT_FALSE(r.timedOut);
    EXPECT_GE(r.seconds, 2.0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Disponibile(), (Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|7", kN2Row}));
  EXPECT_EQ(install_.LogMessages().size(), 14u);
}

// The server ends the run's session while the insert waits: the change is
// rolled back whole, the run goes on with a new session and ends with the
// status of a rejected statement.
TEST_F(FaultTest, SessionEndedDuringTheUpdateIsReported) {
  RunResult r = RunHeldInTheUpdate("N1~ABCDEFGHIJ04~3", "", [&] {
    db_.Exec(
        "select pg_terminate_backend(pid) from pg_stat_activity where datname = "
        "current_database() and pid <> pg_backend_pid() and wait_event = 'PgSleep'");
  });
  EXPECT_EQ(r.exitCode, 2) << r.err;
  // The statement box, one line; the client library words the lost session.
  ASSERT_EQ(r.err.rfind("corvale: EUniError error ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  const std::string box = r.err.substr(9, r.err.size() - 10);
  ExpectInsertRejected(box);
}

// Whatever the service does, every post ends within its bounds, a failed
// post is repeated, and a movement left unconfirmed is kept in tabweberr;
// the availability change is made once in every case.
TEST_F(FaultTest, MisbehavingServiceCostsRetriesNeverTheMovement) {
  db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  constexpr std::size_t kCap = 16u << 20;  // the largest reply body taken
  const std::string atCap = kConfirm + std::string(kCap - kConfirm.size(), ' ');
  struct Case {
    std::string name;
    std::vector<PeerAction> script;
    std::size_t posts;  // with MaxRetry=2
    bool confirmed;
  };
  const Case cases[] = {
      {"reset after the request", {PeerAction::Reset()}, 3, false},
      {"closed before the status line", {PeerAction::CloseAtOnce()}, 3, false},
      {"closed inside the headers", {PeerAction::Reply("HTTP/1.1 200 OK\r\nContent-Ty")}, 3, false},
      {"endless body", {PeerAction::Endless("HTTP/1.1 200 OK\r\n\r\n" + kConfirm)}, 3, false},
      {"endless body of an error", {PeerAction::Endless("HTTP/1.1 500 Oops\r\n\r\n")}, 3, false},
      {"body one byte over the cap",
       {PeerAction::Reply("HTTP/1.1 200 OK\r\n\r\n" + atCap + " ")},
       3,
       false},
      {"length over the cap, body over it",
       {PeerAction::Reply("HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\n" + atCap + " ")},
       3,
       false},
      // Only bytes received count: the short confirmation and the close end the body.
      {"length over the cap, short confirmation",
       {PeerAction::Reply("HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\n" + kConfirm)},
       1,
       true},
      {"body at the cap", {PeerAction::Reply(OkReply(atCap))}, 1, true},
      {"slow answer", {PeerAction::Reply(OkReply(kConfirm), 3000)}, 1, true},
      {"two failures, then confirmed",
       {PeerAction::Reset(), PeerAction::CloseAtOnce(), PeerAction::Reply(OkReply(kConfirm))},
       3,
       true},
  };
  int moved = 0;
  for (const Case& c : cases) {
    HttpPeer peer(c.script);
    UseIni({"Url=" + peer.Url("/stock"), "MaxRetry=2"});
    const std::size_t errorsBefore = ErrorRows();
    RunResult r = install_.Run({"N1~ABCDEFGHIJ04~1"}, Within(120000));
    ++moved;
    EXPECT_FALSE(r.timedOut) << c.name;
    EXPECT_LT(r.seconds, 30.0) << c.name;
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(peer.Requests().size(), c.posts) << c.name;
    EXPECT_EQ(ErrorRows() - errorsBefore, c.confirmed ? 0u : 1u) << c.name;
    EXPECT_EQ(install_.LogMessages().back(),
              c.confirmed ? "LeggiDb - Trovato TabVarCpf" : "LeggiDb - Errore Post")
        << c.name;
    EXPECT_EQ(N1Quantity(), std::to_string(moved)) << c.name;
  }
}

// A service that takes the post and never answers holds the run for the
// client's read bound (30 s), not for ever.
TEST_F(FaultTest, SilentServiceIsGivenUp) {
  db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  HttpPeer peer({PeerAction::Silent()});
  UseIni({"Url=" + peer.Url("/stock"), "MaxRetry=0"});
  RunResult r = install_.Run({"N1~ABCDEFGHIJ04~1"}, Within(90000));
  EXPECT_FALSE(r.timedOut);
  EXPECT_GE(r.seconds, 29.0);
  EXPECT_LT(r.seconds, 45.0);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(peer.Requests().size(), 1u);
  EXPECT_EQ(ErrorRows(), 1u);
  EXPECT_EQ(install_.LogMessages().back(), "LeggiDb - Errore Post");
  EXPECT_EQ(N1Quantity(), "1");
}

// A log that cannot be written ends the run at its first line, before any
// change, and leaves the log as it was.
TEST_F(FaultTest, UnwritableLogEndsTheRunBeforeAnyChange) {
  TempDir base;
  chmod(base.Path().c_str(), 0755);
  struct Case {
    std::string name;
    std::string earlierLog;  // "" for no log file yet
  };
  const Case cases[] = {
      {"read-only folder", ""},
      {"read-only log file", "01/02/2015 - 10:00:00 LeggiDb - Parametri - N1~X~1\r\n"},
  };
  for (const Case& c : cases) {
    const std::string folder = base / c.name;
    const std::string log = folder + "/corvale.log";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << c.name;
    if (c.earlierLog.empty()) {
      chmod(folder.c_str(), 0555);
    } else {
      WriteFile(log, c.earlierLog);
      chmod(log.c_str(), 0444);
    }
    RunResult r = RunUnprivileged(install_, {"N1~ABCDEFGHIJ04~3"}, Within(30000, folder));
    EXPECT_FALSE(r.timedOut) << c.name;
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(r.err, "corvale: File access denied.\n") << c.name;
    EXPECT_EQ(ReadFile(log), c.earlierLog) << c.name;
  }
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// The current folder removed while the run waits in the update: the next
// line fails with the log's full name and nothing brings the folder back.
// The change was committed before that line, so its row is there, once, and
// the status tells the starter not to give the movement again.
TEST_F(FaultTest, CurrentFolderRemovedDuringTheRun) {
  TempDir base;
  const std::string folder = base / "cassa";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  RunResult r = RunHeldInTheUpdate("N1~ABCDEFGHIJ04~3", folder, [&] {
    EXPECT_EQ(LogMessagesOf(ReadFile(folder + "/corvale.log")).size(), 5u);
    std::filesystem::remove_all(folder);
  });
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "corvale: Invalid file name - " + folder + "/corvale.log.\n");
  EXPECT_FALSE(FileExists(folder));
  EXPECT_EQ(Disponibile(), (Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|3", kN2Row}));
}

// The session lost after the availability change, while the run asks
// whether to report it: the change stays, the error ends the run with the
// status of a recorded movement.
TEST_F(FaultTest, ConnectionLostBeforeTheNotificationEndsWithStatusThree) {
  db_.Exec(
      "insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null);"
      "alter table tabvarcpf rename to tabvarcpf_dati;"
      "create function adagio_varcpf() returns boolean language sql as "
      "$$ select pg_sleep(5); select true $$;"
      "create view tabvarcpf as select * from tabvarcpf_dati where adagio_varcpf()");
  std::future<RunResult> run = std::async(
      std::launch::async, [&] { return install_.Run({"N1~ABCDEFGHIJ04~3"}, Within(60000)); });
  ASSERT_TRUE(
      WaitUntil([&] { return db_.Scalar(kSleepingSessionsSql).value_or("0") != "0"; }, 20000));
  db_.Exec(
      "select pg_terminate_backend(pid) from pg_stat_activity where datname = "
      "current_database() and pid <> pg_backend_pid() and wait_event = 'PgSleep'");
  RunResult r = run.get();
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(r.err.rfind("corvale: ", 0), 0u);
  EXPECT_EQ(install_.LogMessages().back().rfind("LeggiDb - Errore - ", 0), 0u);
  EXPECT_EQ(N1Quantity(), "3");
}

// The program file replaced while a run waits (a package upgrade): the run
// goes on under the name it started with, so its log stays the same file.
TEST_F(FaultTest, ProgramFileReplacedDuringTheRun) {
  RunResult r = RunHeldInTheUpdate("N1~ABCDEFGHIJ04~3", "", [&] {
    const std::string upgraded = install_.Bin() + ".new";
    std::filesystem::copy_file(install_.Bin(), upgraded);
    std::filesystem::rename(upgraded, install_.Bin());
  });
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(install_.LogMessages().size(), 7u);
  EXPECT_EQ(install_.LogMessages().back(), kNoUrl);
  for (const auto& entry : std::filesystem::directory_iterator(install_.Dir()))
    EXPECT_EQ(entry.path().filename().string().find("deleted"), std::string::npos) << entry.path();
}

// The log file taken away between two lines (moved, rotated) is simply
// started again by the next line.
TEST_F(FaultTest, LogFileRemovedBetweenLinesIsStartedAgain) {
  const std::string log = install_.Dir() + "/corvale.log";
  RunResult r =
      RunHeldInTheUpdate("N1~ABCDEFGHIJ04~3", "", [&] { ASSERT_EQ(unlink(log.c_str()), 0); });
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(install_.LogMessages(),
            (Lines{"LeggiDb - insert into tabdisponibile (codicenegozio,barcode,cpf,articolo,"
                   "colore,varfor,taglia,postgl,qta) values ('N1','ABCDEFGHIJ04','C7','A9','K2',"
                   "'K2','L05','04',3)",
                   kNoUrl}));
  EXPECT_EQ(N1Quantity(), "3");
}

// Whatever the settings file holds, the run takes what it can read (the
// defaults for the rest) and goes on: never a crash, never a hang.
TEST_F(FaultTest, SettingsFileOfAnyShape) {
  const std::string ini = db_.IniText();
  const std::string garbage = Garbage(1 << 16);
  std::string huge = "[Altro]\r\n";
  while (huge.size() < (50u << 20)) huge += "Chiave=" + std::string(120, 'v') + "\r\n";
  huge += ini;
  const std::pair<std::string, std::string> cases[] = {
      {"settings amid binary garbage", garbage + "\r\n" + ini + garbage},
      {"settings after 50 MB", huge},
      {"UTF-16LE with byte-order mark", "\xFF\xFE" + Utf16(ini, true)},
      {"UTF-16BE with byte-order mark", "\xFE\xFF" + Utf16(ini, false)},
  };
  int moved = 0;
  for (const auto& [name, bytes] : cases) {
    install_.WriteIni(bytes);
    RunResult r = install_.Run({"N1~ABCDEFGHIJ04~1"}, Within(60000));
    EXPECT_FALSE(r.timedOut) << name;
    EXPECT_LT(r.seconds, 30.0) << name;
    ++moved;
    EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.err;
    EXPECT_EQ(install_.LogMessages().back(), kNoUrl) << name;
    EXPECT_EQ(N1Quantity(), std::to_string(moved)) << name;
  }
}

// Another till's session through the pooler, inside a transaction: it keeps
// one of the pool's server connections until it goes.
class PoolSlot {
 public:
  explicit PoolSlot(const PgTestDb& db) {
    const PgCluster& c = Cluster();
    const char* keys[] = {"hostaddr", "port", "dbname", "user", "password", "sslmode", nullptr};
    const char* values[] = {c.corvaleAddress.c_str(),
                            "5432",
                            db.Name().c_str(),
                            c.user.c_str(),
                            c.password.c_str(),
                            "disable",
                            nullptr};
    conn_.reset(PQconnectdbParams(keys, values, 0));
    if (PQstatus(conn_.get()) != CONNECTION_OK)
      throw std::runtime_error(std::string("pool slot: ") + PQerrorMessage(conn_.get()));
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn_.get(), "begin; select 1"),
                                                    &PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
      throw std::runtime_error(std::string("pool slot: ") + PQerrorMessage(conn_.get()));
  }

 private:
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn_{nullptr, &PQfinish};
};

// Every server connection of the pool held by other tills: the pooler gives
// up on the run after its query_wait_timeout and says so before it closes,
// and that reason is what the till reads, with nothing written.
TEST_F(FaultTest, FullPoolEndsWithThePoolersReason) {
  if (Cluster().poolSize == 0) GTEST_SKIP() << "only through the pooler";
  std::vector<std::unique_ptr<PoolSlot>> slots;
  for (int i = 0; i < Cluster().poolSize; ++i) slots.push_back(std::make_unique<PoolSlot>(db_));
  RunResult r = install_.Run({"N1~ABCDEFGHIJ04~3"}, Within(60000));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "corvale: query_wait_timeout.\n");
  EXPECT_EQ(install_.LogMessages().back(), "LeggiDb - Errore - query_wait_timeout");
  slots.clear();
  EXPECT_EQ(N1Quantity(), "<none>");
}

// Settings that cannot be read are the defaults, so the database at
// 127.0.0.1:5432. That address may be taken on a machine that runs other
// things, so the runs get a network of their own where nothing listens.
TEST_F(FaultTest, UnreadableSettingsMeanTheDefaultServer) {
  if (!PrivateNetworkAvailable())
    GTEST_SKIP() << "a network namespace of its own needs root here; without one, what listens "
                    "on 127.0.0.1:5432 would decide the outcome";
  const std::pair<std::string, std::string> cases[] = {
      {"binary garbage", Garbage(1 << 16)},
      {"UTF-16LE without byte-order mark", Utf16(db_.IniText(), true)},
  };
  for (const auto& [name, bytes] : cases) {
    install_.WriteIni(bytes);
    RunOptions options = Within(60000);
    options.privateNetwork = true;
    RunResult r = install_.Run({"N1~ABCDEFGHIJ04~1"}, options);
    EXPECT_FALSE(r.timedOut) << name;
    EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("corvale: connection to server at \"127.0.0.1\", port 5432 failed", 0),
              0u)
        << name << "\n"
        << r.err;
    EXPECT_EQ(install_.LogMessages().back().rfind("LeggiDb - Errore - connection to server", 0), 0u)
        << name;
  }
  EXPECT_EQ(N1Quantity(), "<none>");
}

}  // namespace
}  // namespace corvale::test
