// Many runs at once, as the tills of a busy day start them: eight workers
// run a thousand movements over a few items of one shop, one process each,
// against one database, one run log and one stock service. Every movement
// must be counted once and reported once, every report confirmed, and every
// log line must stay whole. The time taken is printed, not judged.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "ShopFixture.h"
#include "support/HttpPeer.h"
#include "support/PgRelay.h"

namespace corvale::test {
namespace {

constexpr int kWorkers = 8;

// Runs every movement, kWorkers at a time, each as its own process; the
// results in the order of `movements`.
std::vector<RunResult> RunAll(const CorvaleInstall& install,
                              const std::vector<std::string>& movements,
                              const RunOptions& options) {
  std::vector<RunResult> results(movements.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < movements.size(); i = next++)
        results[i] = install.Run({movements[i]}, options);
    });
  for (std::thread& t : workers) t.join();
  return results;
}
constexpr int kMovements = 1000;
constexpr int kLinesPerRun = 7;  // argument, four look-ups, the change, the variant marked

using LoadTest = ShopTest;

TEST_F(LoadTest, ThousandConcurrentMovementsAreEachCountedOnce) {
  // N2 already holds 10 of ABCDEFGHIJ04; its other three items are new, so
  // the first runs for each race to insert the row. Every movement is posted
  // (the item's colour variant is marked) and the service confirms each once.
  db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  HttpPeer service({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  UseIni({"Url=" + service.Url("/stock"), "MaxRetry=0"});
  const std::string barcodes[] = {"ABCDEFGHIJ02", "ABCDEFGHIJ04", "ABCDEFGHIJ07", "ABCDEFGHIJ11"};
  std::map<std::string, long> expected = {{"N2|ABCDEFGHIJ04", 10}};
  std::vector<std::string> movements;
  Lines reports;  // what the service must receive: size and quantity of each movement
  for (int i = 0; i < kMovements; ++i) {
    const std::string& barcode = barcodes[i % 4];
    const int quantity = (i * 7) % 15 - 5;  // returns and sales, -5 to 9
    movements.push_back("N2~" + barcode + "~" + std::to_string(quantity));
    expected["N2|" + barcode] += quantity;
    reports.push_back("size=" + barcode.substr(10) + "&quantity=" + std::to_string(quantity));
  }

  RunOptions options;
  options.timeoutMs = 60000;
  options.env = {{"LC_ALL", "C"}};  // the log's date and time formats below
  const auto start = std::chrono::steady_clock::now();
  const std::vector<RunResult> results = RunAll(install_, movements, options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d movements by %d workers in %.1f s (%.1f ms a movement)\n", kMovements, kWorkers,
              seconds, 1000 * seconds / kMovements);

  int failed = 0;
  for (int i = 0; i < kMovements; ++i)
    if (results[i].exitCode != 0 && ++failed <= 5)
      ADD_FAILURE() << movements[i] << " ended with " << results[i].exitCode << ": "
                    << results[i].err;
  EXPECT_EQ(failed, 0);

  // One row per shop and item, holding the sum of its movements.
  Lines want;
  for (const auto& [key, sum] : expected) want.push_back(key + "|1|" + std::to_string(sum));
  EXPECT_EQ(Rows("select codicenegozio, barcode, count(*), sum(qta) from tabdisponibile "
                 "group by 1, 2 order by 1, 2"),
            want);

  // Each movement reported once and confirmed: no error record.
  Lines received;
  for (const std::string& request : service.Requests()) {
    const std::size_t at = request.find("&size=");
    received.push_back(at == std::string::npos ? request : request.substr(at + 1));
  }
  std::sort(received.begin(), received.end());
  std::sort(reports.begin(), reports.end());
  EXPECT_EQ(received, reports);
  EXPECT_EQ(Rows("select count(*) from tabweberr"), Lines{"0"});

  // Every line whole: date, time, one message, CR LF; one argument line per movement.
  const std::string log = install_.Log();
  ASSERT_TRUE(log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0);
  const std::regex line(R"(\d\d/\d\d/\d{4} - \d\d:\d\d:\d\d LeggiDb - [^\r\n]+)");
  Lines arguments;
  std::size_t lines = 0;
  int broken = 0;
  for (std::size_t pos = 0; pos < log.size();) {
    const std::size_t end = log.find("\r\n", pos);
    const std::string text = log.substr(pos, end - pos);
    pos = end + 2;
    ++lines;
    if (!std::regex_match(text, line) && ++broken <= 5)
      ADD_FAILURE() << "line " << lines << " is not whole: " << text;
    const std::size_t at = text.find("LeggiDb - Parametri - ");
    if (at != std::string::npos) arguments.push_back(text.substr(at + 22));
  }
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(lines, static_cast<std::size_t>(kLinesPerRun * kMovements));
  std::sort(arguments.begin(), arguments.end());
  std::sort(movements.begin(), movements.end());
  EXPECT_EQ(arguments, movements);
}

// The same day with connections that break: a relay between the runs and the
// database cuts about one connection in twenty at a point drawn at random
// (the seed is printed; CORVALE_RELAY_SEED replays it). Afterwards the status
// of every run must match the stock: a movement that ended 0 or 3 counted
// exactly once, one that ended 1 or 2 not at all, one that ended 4 looked up
// and reported. Each movement has a quantity of its own, and a trigger
// records what each committed change added, so each is found by itself.
TEST_F(LoadTest, BrokenConnectionsNeverLoseOrDoubleAMovement) {
  db_.Exec(
      "insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null);"
      "create table registro (barcode varchar(12), aggiunto integer);"
      "create function registra() returns trigger language plpgsql as $$ begin "
      "insert into registro values (new.barcode, new.qta - case when tg_op = 'UPDATE' "
      "then old.qta else 0 end); return new; end $$;"
      "create trigger registra after insert or update on tabdisponibile "
      "for each row execute function registra()");
  HttpPeer service({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  PgRelay relay(db_.Address());
  UseIni({"Ip=" + PgRelay::Address(), "Url=" + service.Url("/stock"), "MaxRetry=0"});
  const char* replay = std::getenv("CORVALE_RELAY_SEED");
  const unsigned seed =
      replay ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device()();
  std::printf("relay seed %u\n", seed);
  relay.CutAtRandom(seed, 20);

  const std::string barcodes[] = {"ABCDEFGHIJ02", "ABCDEFGHIJ04", "ABCDEFGHIJ07", "ABCDEFGHIJ11"};
  std::vector<std::string> movements;
  std::vector<int> quantities;
  for (int i = 0; i < kMovements; ++i) {
    quantities.push_back(i % 2 ? -(i + 1) : i + 1);  // returns and sales, each its own
    movements.push_back("N2~" + barcodes[i % 4] + "~" + std::to_string(quantities.back()));
  }
  RunOptions options;
  options.timeoutMs = 60000;
  const std::vector<RunResult> results = RunAll(install_, movements, options);

  std::map<std::string, int> recorded;  // "barcode|added" of each committed change
  for (const std::string& row : Rows("select barcode, aggiunto from registro")) ++recorded[row];
  std::set<std::string> posted;
  for (const std::string& request : service.Requests()) {
    const std::size_t at = request.find("&quantity=");
    const std::string quantity = request.substr(at + 10);
    EXPECT_TRUE(posted.insert(quantity).second) << "posted twice: " << quantity;
  }
  std::map<int, int> byStatus;
  int uncertainRecorded = 0;
  for (int i = 0; i < kMovements; ++i) {
    const RunResult& r = results[i];
    ++byStatus[r.exitCode];
    const std::string key = barcodes[i % 4] + "|" + std::to_string(quantities[i]);
    const int times = recorded.count(key) ? recorded[key] : 0;
    const bool reported = posted.count(std::to_string(quantities[i])) != 0;
    switch (r.exitCode) {
      case 0:
        EXPECT_EQ(times, 1) << movements[i] << " ended 0";
        EXPECT_TRUE(reported) << movements[i] << " ended 0";
        break;
      case 3:
        EXPECT_EQ(times, 1) << movements[i] << " ended 3: " << r.err;
        break;
      case 1:
      case 2:
        EXPECT_EQ(times, 0) << movements[i] << " ended " << r.exitCode << ": " << r.err;
        EXPECT_FALSE(reported) << movements[i];
        break;
      case 4:
        EXPECT_LE(times, 1) << movements[i] << " ended 4";
        EXPECT_FALSE(reported) << movements[i];
        uncertainRecorded += times;
        std::printf("status 4: %s %s\n", movements[i].c_str(),
                    times ? "was recorded" : "was not recorded");
        break;
      default:
        ADD_FAILURE() << movements[i] << " ended " << r.exitCode << ": " << r.err;
    }
  }
  // The stock holds exactly the recorded changes: nothing else moved it.
  EXPECT_EQ(Rows("select count(*) from (select barcode, sum(aggiunto) s from registro group by 1) "
                 "r full join tabdisponibile d using (barcode) where d.codicenegozio = 'N2' and "
                 "d.qta is distinct from coalesce(r.s, 0) + case when d.barcode = 'ABCDEFGHIJ04' "
                 "then 10 else 0 end"),
            Lines{"0"});
  EXPECT_EQ(Rows("select count(*) from tabdisponibile group by codicenegozio, barcode "
                 "having count(*) > 1"),
            Lines{});
  std::printf(
      "%d connections cut; status 0: %d, 1: %d, 2: %d, 3: %d, 4: %d (%d of them recorded)\n",
      relay.Cuts(), byStatus[0], byStatus[1], byStatus[2], byStatus[3], byStatus[4],
      uncertainRecorded);
  EXPECT_GT(relay.Cuts(), 0);
}

}  // namespace
}  // namespace corvale::test
