// Whole runs of the installed program under valgrind's memcheck: no invalid
// access, no use of an uninitialised value, no memory definitely or
// indirectly lost, on the paths a shop meets every day and on an error.

#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "support/FindProgram.h"
#include "support/HttpPeer.h"

namespace corvale::test {
namespace {

// Valgrind's exit code when it reports an error, chosen apart from the program's own codes 0 and
// 1, so any memcheck finding fails the exit-code check.
constexpr int kMemcheckFound = 99;

using MemcheckTest = ShopTest;

TEST_F(MemcheckTest, CompleteRunsUnderMemcheck) {
  const std::string valgrind = FindProgram("valgrind");
  ASSERT_NE(valgrind, "") << "valgrind is not installed (Debian package valgrind)";
  db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  struct Case {
    std::string name;
    std::string movement;
    std::string reply;
    int exitCode;
    // For example, a confirmed post is sent once, a 500 reply is sent once and retried once (2),
    // and a bad size position ends the run before any post (0).
    std::size_t posts;  // with MaxRetry=1
  };
  const Case cases[] = {
      {"new row, post confirmed", "N3~ABCDEFGHIJ04~3~", OkReply(R"({"reqCode":"200"})"), 0, 1},
      {"row updated, post unconfirmed and kept in tabweberr", "N2~ABCDEFGHIJ04~-1",
       "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\noops!", 0, 2},
      {"size position outside the labels", "N1~ABCDEFGHIJ25~1", OkReply("{}"), 1, 0},
  };
  TempDir reports;
  for (const Case& c : cases) {
    HttpPeer peer({PeerAction::Reply(c.reply)});
    UseIni({"Url=" + peer.Url("/stock"), "MaxRetry=1"});
    const std::string report = reports / "memcheck.txt";
    RunOptions options;
    options.timeoutMs = 120000;
    options.cwd = install_.Dir();
    // Only definite and indirect leaks count as errors here, so possibly-lost or reachable blocks
    // do not turn the exit code into 99.
    RunResult r = RunProgram(valgrind,
                             {"--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                              "--error-exitcode=" + std::to_string(kMemcheckFound),
                              "--log-file=" + report, install_.Bin(), c.movement},
                             options);
    EXPECT_FALSE(r.timedOut) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err << "\n" << ReadFile(report);
    // The report is also checked directly, so a clean exit code alone does not pass.
    EXPECT_NE(ReadFile(report).find("ERROR SUMMARY: 0 errors"), std::string::npos)
        << c.name << "\n"
        << ReadFile(report);
    EXPECT_EQ(peer.Requests().size(), c.posts) << c.name;
  }
  // After all three runs, N3 has its new row of 3 and N2's row went down by 1 to 9, while the
  // refused N1 run wrote nothing.
  EXPECT_EQ(Rows("select codicenegozio, qta from tabdisponibile order by 1"),
            (std::vector<std::string>{"N2|9", "N3|3"}));
  // Only the unconfirmed N2 post leaves an error record.
  EXPECT_EQ(Rows("select codicenegozio from tabweberr"), std::vector<std::string>{"N2"});
}

}  // namespace
}  // namespace corvale::test
