// The program as another program of the shop starts it: arguments, options,
// exit statuses and what reaches standard error, without a database.

#include <gtest/gtest.h>

#include "support/PgTestDb.h"
#include "support/RunCorvale.h"

namespace corvale::test {
namespace {

TEST(Frame, NothingToRunEndsAtOnceWithoutLog) {
  CorvaleInstall install("[Configurazione]\nIp=" + RefusedAddress() + "\n");
  const std::vector<std::vector<std::string>> cases = {{}, {""}, {"   "}, {"\t \n"}, {"", ""}};
  for (const auto& args : cases) {
    RunResult r = install.Run(args);
    std::string shown = args.empty() ? "(none)" : "'" + args[0] + "'";
    EXPECT_EQ(r.exitCode, 0) << shown;
    EXPECT_EQ(r.err, "") << shown;
    // No wait of a second before the run (Wine's own start takes its time).
    EXPECT_LT(r.seconds, TestingWindowsBuild() ? 5.0 : 1.0) << shown;
  }
  EXPECT_FALSE(FileExists(install.Dir() + "/corvale.log"));
}

TEST(Frame, VersionAndHelp) {
  CorvaleInstall install("");
  RunResult v = install.Run({"--version"});
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_EQ(v.out.rfind("corvale ", 0), 0u) << v.out;
  std::vector<std::string> help = {"--help", "-h"};
  // Windows programs also take "/?" and options in any letter case.
  if (TestingWindowsBuild()) help.insert(help.end(), {"/?", "/HELP", "--Help"});
  for (const std::string& opt : help) {
    RunResult h = install.Run({opt});
    EXPECT_EQ(h.exitCode, 0) << opt;
    EXPECT_NE(h.out.find("Usage: corvale SHOP~BARCODE~QUANTITY"), std::string::npos) << opt;
  }
  if (TestingWindowsBuild()) {
    EXPECT_EQ(install.Run({"/Version"}).out, v.out);
  }
  EXPECT_FALSE(FileExists(install.Dir() + "/corvale.log"));
}

// An empty argument never forms the movement: the first non-empty one does.
TEST(Frame, EmptyArgumentsBeforeTheMovementAreSkipped) {
  CorvaleInstall install("[Configurazione]\nIp=" + RefusedAddress() + "\nPassword=segreto-123\n");
  RunResult r = install.Run({"", "N1~ABCDEFGHIJ04~3~", "ignored"});
  EXPECT_EQ(r.exitCode, 1);
  // The refused connection is the error of this run: title, message, and the log line.
  EXPECT_EQ(r.err.rfind("corvale: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(RefusedAddress()), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("segreto-123"), std::string::npos) << r.err;
  std::vector<std::string> log = install.LogMessages();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("LeggiDb - Errore - ", 0), 0u) << log[0];
  EXPECT_EQ(install.Log().find("segreto-123"), std::string::npos);
}

// The title of every message follows the program file's name.
TEST(Frame, TitleFollowsTheProgramName) {
  CorvaleInstall install("[Configurazione]\nIp=" + RefusedAddress() + "\n",
                         TestingWindowsBuild() ? "CORVALE.EXE" : "CORVALE.test");
  RunResult r = install.Run({"N1~ABCDEFGHIJ04~3"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("Corvale: ", 0), 0u) << r.err;
  EXPECT_TRUE(FileExists(install.Dir() + "/CORVALE.log"));
}

}  // namespace
}  // namespace corvale::test
