// Several servers in Ip against a real pg_auto_failover formation (two data
// nodes with synchronous replication and a monitor, from scripts/pgcluster):
// the run records on whichever node is primary, a standby listed first is
// passed over, and when the primary dies under load no movement that ended
// 0 or 3 is lost or doubled and none that ended 1 is there.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/HttpPeer.h"
#include "support/PgTestDb.h"
#include "support/RunCorvale.h"

namespace corvale::test {
namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

std::string StateDir() {
  const char* state = std::getenv("CORVALE_PG_STATE");
  return state ? state : "";
}

// Why the formation is not there, when pg_autoctl cannot run here.
std::optional<std::string> FormationUnavailable() {
  std::ifstream in(StateDir() + "/unavailable");
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// scripts/pgcluster on the formation: switchover, kill-node <address>, formation.
RunResult Pgcluster(const std::vector<std::string>& args) {
  const char* script = std::getenv("CORVALE_PGCLUSTER");
  std::vector<std::string> all{args.front(), StateDir()};
  all.insert(all.end(), args.begin() + 1, args.end());
  RunOptions options;
  options.timeoutMs = 300000;
  return RunProgram(script ? script : "pgcluster", all, options);
}

class FailoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = FormationUnavailable()) GTEST_SKIP() << *reason;
    // The formation may be between primaries: the monitor settles the roles
    // some time after a switchover, and on a loaded machine it may fail a
    // node over by itself. The test starts once a node takes writes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      try {
        db_.emplace();
        break;
      } catch (const std::runtime_error&) {
        if (std::chrono::steady_clock::now() > deadline) throw;
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
    }
    // Shop N2; item A9 under base barcode ABCDEFGHIJ01, and under F<nnnnnnnnn>01
    // a base barcode for each movement of the load test, so that each one
    // has a row of its own.
    db_->Exec(
        "insert into tabneg (codicenegozio, areageografica) values ('N2', 'Sud');"
        "insert into tabbarcode values ('ABCDEFGHIJ01', 'A9', 'C7', 'K2', 'T1');"
        "insert into tabbarcode select 'F' || lpad(i::text, 9, '0') || '01', 'A9', 'C7', 'K2', "
        "'T1' from generate_series(0, 19999) i;"
        "insert into tabart (codicearticolo, codicetipotgl) values ('A9', 'T1');"
        "insert into tabtipotgl (codicetipotgl, tgl04) values ('T1', 'L04');"
        // The item's colour variant is marked, so each movement is reported.
        "insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null);");
    install_.emplace(db_->IniText());
  }

  std::string Primary() const { return *db_->Scalar("select host(inet_server_addr())"); }
  // The data node that is not `primary`.
  static std::string Other(const std::string& primary) {
    const std::string& nodes = Cluster().address;
    const std::size_t comma = nodes.find(',');
    const std::string first = nodes.substr(0, comma);
    return first == primary ? nodes.substr(comma + 1) : first;
  }
  void UseIp(const std::string& ip, const Lines& extra = {}) {
    const PgCluster& c = Cluster();
    std::string ini = "[Configurazione]\nIp=" + ip + "\nNomeDb=" + db_->Name() +
                      "\nUtente=" + c.user + "\nPassword=" + c.password + "\n";
    for (const std::string& line : extra) ini += line + "\n";
    install_->WriteIni(ini);
  }
  Lines Rows(const std::string& sql) const {
    Lines out;
    for (const PgRow& row : db_->Query(sql)) {
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i].value_or("");
      out.push_back(line);
    }
    return out;
  }

  std::optional<PgTestDb> db_;
  std::optional<CorvaleInstall> install_;
};

const std::string kStock = "select barcode, qta from tabdisponibile order by barcode";

TEST_F(FailoverTest, RunsRecordOnThePrimaryAndFollowItThroughASwitchover) {
  const std::string primary = Primary();
  // Ip as the formation's env names the nodes: node 1 first, whichever is primary.
  RunResult run = install_->Run({"N2~ABCDEFGHIJ04~3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Rows(kStock), Lines{"ABCDEFGHIJ04|3"});

  const RunResult switched = Pgcluster({"switchover"});
  ASSERT_EQ(switched.exitCode, 0) << switched.err;
  db_->Reconnect();
  ASSERT_EQ(Primary(), Other(primary));

  // The same settings, the other node.
  run = install_->Run({"N2~ABCDEFGHIJ04~2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Rows(kStock), Lines{"ABCDEFGHIJ04|5"});
}

TEST_F(FailoverTest, StandbyListedFirstIsPassedOverAndAloneRefused) {
  const std::string primary = Primary();
  const std::string standby = Other(primary);
  UseIp(standby + "," + primary);
  RunResult run = install_->Run({"N2~ABCDEFGHIJ04~3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Rows(kStock), Lines{"ABCDEFGHIJ04|3"});

  const RunResult check = install_->Run({"--check"});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(
      check.out.find("ok    server " + standby + ": reachable, standby: a run passes it over\n"),
      std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("ok    server " + primary +
                           ": reachable, primary, accepts writes: a run uses this one\n"),
            std::string::npos)
      << check.out;

  // The standby alone takes no movement: refused at connect, nothing written.
  UseIp(standby);
  run = install_->Run({"N2~ABCDEFGHIJ04~2"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("session is read-only"), std::string::npos) << run.err;
  EXPECT_EQ(Rows(kStock), Lines{"ABCDEFGHIJ04|3"});
  EXPECT_EQ(install_->Run({"--check"}).exitCode, 1);
}

struct Movement {
  int quantity = 0;  // its index + 1: unique, so its report is known too
  RunResult result;
  double startS = 0, endS = 0;  // since the load began
};

TEST_F(FailoverTest, PrimaryKilledUnderLoadLosesAndDoublesNothing) {
  constexpr int kWorkers = 8;
  constexpr int kMaxMovements = 20000;
  // A till does not fire movements back to back: each worker starts one at
  // most every so often, also while every run fails.
  constexpr auto kPace = std::chrono::milliseconds(150);
  HttpPeer service({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  UseIp(Cluster().address, {"Url=" + service.Url("/stock"), "MaxRetry=0"});
  const std::string primary = Primary();

  std::vector<Movement> movements(kMaxMovements);
  std::mutex mutex;
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::atomic<int> successes{0};
  std::atomic<double> firstSuccessAfterKill{-1};
  std::atomic<double> killedAt{-1};
  const auto begin = Clock::now();
  auto since = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
  RunOptions options;
  options.timeoutMs = 120000;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      while (!stop) {
        const int i = next++;
        if (i >= kMaxMovements) break;
        const auto due = Clock::now() + kPace;
        Movement& m = movements[i];
        m.quantity = i + 1;
        char barcode[16];
        std::snprintf(barcode, sizeof barcode, "F%09d04", i);
        m.startS = since();
        m.result = install_->Run({"N2~" + std::string(barcode) + "~" + std::to_string(m.quantity)},
                                 options);
        m.endS = since();
        if (m.result.exitCode == 0) {
          ++successes;
          double none = -1;
          if (killedAt >= 0 && m.startS > killedAt)
            firstSuccessAfterKill.compare_exchange_strong(none, m.endS);
        }
        std::this_thread::sleep_until(due);
      }
    });

  // Some movements on the healthy formation, then the primary dies.
  while (successes < 40 && since() < 60) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  killedAt = since();
  const RunResult killed = Pgcluster({"kill-node", primary});
  // Until the new primary has taken movements for a while, or for too long.
  while (since() < killedAt + 150 &&
         (firstSuccessAfterKill < 0 || since() < firstSuccessAfterKill + 10))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  for (std::thread& t : workers) t.join();
  const double endedAt = since();
  ASSERT_EQ(killed.exitCode, 0) << killed.err;
  ASSERT_GE(firstSuccessAfterKill, 0) << "no movement went through after the primary died";

  db_->Reconnect();
  const std::string newPrimary = Primary();
  EXPECT_EQ(newPrimary, Other(primary));

  std::map<std::string, Lines> stock;  // barcode: its rows' quantities
  for (const std::string& row :
       Rows("select barcode, qta from tabdisponibile where barcode like 'F%'")) {
    const std::size_t bar = row.find('|');
    stock[row.substr(0, bar)].push_back(row.substr(bar + 1));
  }
  std::map<std::string, int> reports;  // "quantity=n": how often posted
  for (const std::string& request : service.Requests()) {
    const std::size_t at = request.find("&quantity=");
    if (at != std::string::npos) ++reports[request.substr(at + 1)];
  }

  const int count = std::min<int>(next, kMaxMovements);
  std::map<int, int> perStatus;
  int before = 0, during = 0, after = 0, lost = 0, doubled = 0, unexpected = 0;
  double lastSuccessBefore = 0;
  int successesBefore = 0, successesAfter = 0;
  for (int i = 0; i < count; ++i) {
    const Movement& m = movements[i];
    const int status = m.result.exitCode;
    ++perStatus[status];
    if (m.endS < killedAt) {
      ++before;
      if (status == 0) {
        ++successesBefore;
        lastSuccessBefore = std::max(lastSuccessBefore, m.endS);
      }
    } else if (m.endS < firstSuccessAfterKill) {
      ++during;
    } else {
      ++after;
      if (status == 0) ++successesAfter;
    }
    char barcode[16];
    std::snprintf(barcode, sizeof barcode, "F%09d04", i);
    const auto found = stock.find(barcode);
    const Lines rows = found == stock.end() ? Lines{} : found->second;
    const std::string quantity = std::to_string(m.quantity);
    const int posted = reports["quantity=" + quantity];
    if (status == 0 || status == 3) {
      if (rows.empty() && ++lost <= 5)
        ADD_FAILURE() << barcode << " ended " << status << " but is not there";
      if (rows.size() > 1 && ++doubled <= 5) ADD_FAILURE() << barcode << " is there twice";
      if (!rows.empty()) {
        EXPECT_EQ(rows.front(), quantity) << barcode;
      }
      if (status == 0) {
        EXPECT_EQ(posted, 1) << barcode << " reported " << posted << " times";
      }
    } else if (status == 1 || status == 2) {
      // 2: a statement refused mid-run (the node it reached turned read-only
      // under it): rolled back and not reported, like 1.
      if (!rows.empty() && ++unexpected <= 5)
        ADD_FAILURE() << barcode << " ended " << status << " but is there: " << m.result.err;
      EXPECT_EQ(posted, 0) << barcode;
    } else if (status == 4) {
      std::printf("  %s ended 4 (%s); the server has it: %s\n", barcode, m.result.err.c_str(),
                  rows.empty() ? "no" : "yes");
    } else {
      ADD_FAILURE() << barcode << " ended " << status << ": " << m.result.err;
    }
  }

  const double gap = firstSuccessAfterKill - lastSuccessBefore;
  std::printf(
      "failover: primary %s killed at %.1f s, %s primary since; %d movements by %d workers\n",
      primary.c_str(), double(killedAt), newPrimary.c_str(), count, kWorkers);
  std::printf("  before %d, during %d, after %d; no movement went through for %.1f s\n", before,
              during, after, gap);
  std::printf("  movements/s: %.1f before, %.1f after\n", successesBefore / double(killedAt),
              successesAfter / (endedAt - firstSuccessAfterKill));
  std::string statuses;
  for (const auto& [status, n] : perStatus)
    statuses += " " + std::to_string(status) + ": " + std::to_string(n);
  std::printf("  exit statuses:%s; lost %d, doubled %d\n", statuses.c_str(), lost, doubled);
  std::fflush(stdout);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(unexpected, 0);

  // The formation is whole again for whatever runs next.
  db_.reset();
  const RunResult formed = Pgcluster({"formation"});
  EXPECT_EQ(formed.exitCode, 0) << formed.err;
}

}  // namespace
}  // namespace corvale::test
