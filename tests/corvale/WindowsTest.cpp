// What only the Windows build has, with corvale.exe started under Wine: the
// command line exactly as a starter writes it, the ANSI code page and the
// regional formats of the user's locale, a run log that another program
// holds, and the system's own error codes for a log that cannot be written.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <future>
#include <regex>

#include "ShopFixture.h"
#include "support/HttpPeer.h"
#include "support/LocaleDef.h"

namespace corvale::test {
namespace {

class WindowsTest : public ShopTest {
 protected:
  // Starts the installed corvale.exe with `line` as its whole command line.
  RunResult RunWithCommandLine(const std::string& line) const {
    RunOptions options;
    options.cwd = install_.Dir();
    return RunBuilt(WindowsTestProgram("corvale-rawstart.exe"), {WindowsPath(install_.Bin()), line},
                    options);
  }
  RunResult RunIn(const std::string& movement, const std::string& locale) const {
    RunOptions options;
    options.env = {{"LOCPATH", locales_.Path()}, {"LANG", locale}, {"LC_ALL", locale}};
    return install_.Run({movement}, options);
  }
  TempDir locales_;
};

// The starter's command line is cut by the run-time library's rule, not by
// the C run-time's: the movement is the first argument after the program's
// name, whatever the quotes and blanks around it.
TEST_F(WindowsTest, CommandLineAsTheStarterWritesIt) {
  struct Case {
    std::string line;
    std::string movement;  // what LeggiDb gets; "" for no run at all
    int exitCode;
  } cases[] = {
      {"corvale.exe N1~ABCDEFGHIJ04~3~", "N1~ABCDEFGHIJ04~3~", 0},
      {"corvale.exe N1~ABCDEFGHIJ04~3 later ignored", "N1~ABCDEFGHIJ04~3", 0},
      {"corvale.exe \"\" \"\"  N1~ABCDEFGHIJ04~3", "N1~ABCDEFGHIJ04~3", 0},
      {"corvale.exe \" N1~ABCDEFGHIJ04~3 \"", " N1~ABCDEFGHIJ04~3 ", 0},
      {"corvale.exe N1\"~ABCDE\"FGHIJ04~3", "N1~ABCDEFGHIJ04~3", 0},
      {"corvale.exe\tN1~ABCDEFGHIJ04~3", "N1~ABCDEFGHIJ04~3", 0},
      // Blanks outside quotes split the movement: what is left is refused.
      {"corvale.exe N1~ABCDE FGHIJ04~3", "N1~ABCDE", 1},
      // A program path with a blank, written without quotes.
      {"C:\\Shop Corvale\\corvale.exe N1~ABCDEFGHIJ04~3", "Corvale\\corvale.exe", 1},
      {"\"C:\\Shop Corvale\\corvale.exe\" N1~ABCDEFGHIJ04~3", "N1~ABCDEFGHIJ04~3", 0},
      // Nothing to run.
      {"corvale.exe", "", 0},
      {"corvale.exe \"   \"", "", 0},
      {"corvale.exe \"\"", "", 0},
  };
  for (const Case& c : cases) {
    const std::size_t before = install_.LogMessages().size();
    RunResult r = RunWithCommandLine(c.line);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.line << "\n" << r.err;
    Lines log = install_.LogMessages();
    if (c.movement.empty()) {
      EXPECT_EQ(log.size(), before) << c.line;
      EXPECT_EQ(r.err, "") << c.line;
      continue;
    }
    ASSERT_GT(log.size(), before) << c.line;
    EXPECT_EQ(log[before], "LeggiDb - Parametri - " + c.movement) << c.line;
  }
}

// The log follows the ANSI code page of the user's locale and the text
// reaches the database whole; dates and times follow the user's formats,
// in the log and in the error record alike.
TEST_F(WindowsTest, CodePageAndRegionalFormatsOfTheUsersLocale) {
  db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  HttpPeer peer({PeerAction::Reply("HTTP/1.1 500 Oops\r\n\r\n")});
  UseIni({"Url=" + peer.Url("/stock"), "MaxRetry=0"});
  struct Case {
    std::string source;     // the Linux locale Wine takes the user's locale from
    std::string shop;       // in UTF-8
    std::string shopInLog;  // in the locale's ANSI code page
    std::string date;       // regular expressions of the short date and long time
    std::string time;
  } cases[] = {
      // Code page 1251: "Москва".
      {"ru_RU", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xCC\xEE\xF1\xEA\xE2\xE0",
       R"(\d\d\.\d\d\.\d{4})", R"(\d\d?:\d\d:\d\d)"},
      // Code page 1252, full stops and a 24-hour clock: "Köln".
      {"de_DE", "K\xC3\xB6ln", "K\xF6ln", R"(\d\d\.\d\d\.\d{4})", R"(\d\d:\d\d:\d\d)"},
  };
  for (const Case& c : cases) {
    const std::string locale = CompileLocale(locales_, c.source, "UTF-8");
    db_.Exec("delete from tabweberr");
    const std::string before = install_.Log();
    RunResult r = RunIn(c.shop + "~ABCDEFGHIJ04~3~", locale);
    EXPECT_EQ(r.exitCode, 0) << c.source << "\n" << r.err;
    EXPECT_EQ(Rows("select qta from tabdisponibile where codicenegozio = '" + c.shop + "'"),
              Lines{"3"})
        << c.source;
    const std::string added = install_.Log().substr(before.size());
    EXPECT_TRUE(std::regex_search(
        added, std::regex("^" + c.date + " - " + c.time + " LeggiDb - Parametri - " + c.shopInLog +
                          "~ABCDEFGHIJ04~3~\r\n")))
        << c.source << "\n"
        << added;
    Lines rows = Rows("select data || '|' || ora from tabweberr");
    ASSERT_EQ(rows.size(), 1u) << c.source;
    EXPECT_TRUE(std::regex_match(rows[0], std::regex(c.date + "\\|" + c.time)))
        << c.source << ": " << rows[0];
  }
}

// Another program holding the log open without sharing it: the run ends at
// its first line with the system's code, before anything is written.
TEST_F(WindowsTest, LogHeldByAnotherProgramEndsTheRunBeforeAnyChange) {
  std::future<RunResult> holder = HoldFileWithoutSharing(install_.Dir() + "/corvale.log", 8);
  RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvale: I/O error 32.\n");
  EXPECT_EQ(holder.get().exitCode, 0);
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
  EXPECT_EQ(install_.Log(), "");
}

// A log that cannot be written gives the system's own codes and texts.
TEST_F(WindowsTest, UnwritableLogGivesTheSystemsCode) {
  TempDir base;
  // A folder named like the log.
  ASSERT_TRUE(std::filesystem::create_directory(base / "corvale.log"));
  RunOptions options;
  options.cwd = base.Path();
  RunResult r = install_.Run({"N1~ABCDEFGHIJ04~3"}, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvale: File access denied.\n");

  // A full name longer than 259 characters fails before the file is touched.
  std::string deep = base.Path();
  while (WindowsPath(deep).size() + std::string("\\corvale.log").size() <= 259)
    deep += "/cartella-" + std::to_string(deep.size());
  std::filesystem::create_directories(deep);
  options.cwd = deep;
  r = install_.Run({"N1~ABCDEFGHIJ04~3"}, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvale: Invalid file name - " + WindowsPath(deep) + "\\corvale.log.\n");
  EXPECT_FALSE(FileExists(deep + "/corvale.log"));
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// Starters from the Unix world (MSYS, Cygwin) set TZ in their own form, a
// zone name the C run-time cannot read, which it takes for UTC. The log's
// time is Windows' own local time all the same: under Wine that is the
// named zone.
TEST_F(WindowsTest, LocalTimeIsWindowsOwnWhateverTzSays) {
  const auto clockOfKolkata = [] {
    // India has kept UTC+5:30 all year since 1945.
    const std::time_t now = std::time(nullptr) + 5 * 3600 + 30 * 60;
    std::tm utc{};
    gmtime_r(&now, &utc);
    return (utc.tm_hour % 12) * 60 + utc.tm_min;
  };
  RunOptions options;
  options.env = {{"TZ", "Asia/Kolkata"}};
  const int before = clockOfKolkata();
  install_.WriteIni("[Configurazione]\nIp=" + RefusedAddress() + "\n");
  const RunResult r = install_.Run({"N1~ABCDEFGHIJ04~3"}, options);
  const int after = clockOfKolkata();
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // "dd/mm/yyyy - h:mm:ss[ AM]": hours on either clock, compared on twelve.
  const std::string log = install_.Log();
  std::smatch time;
  ASSERT_TRUE(std::regex_search(log, time, std::regex(R"(^\S+ - (\d{1,2})\D(\d{2})\D\d{2})")))
      << log;
  const int logged = (std::stoi(time[1]) % 12) * 60 + std::stoi(time[2]);
  EXPECT_TRUE(logged == before || logged == after)
      << "logged " << time[0] << ", the clock of Kolkata said " << before / 60 << ":" << before % 60
      << " (on twelve hours)";
}

// The database refusing the connection, with the system's socket code.
TEST_F(WindowsTest, RefusedConnectionNamesTheSystemsCode) {
  install_.WriteIni("[Configurazione]\nIp=" + RefusedAddress() + "\n");
  RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("10061"), std::string::npos) << r.err;
  EXPECT_EQ(install_.LogMessages().back().rfind("LeggiDb - Errore - ", 0), 0u);
}

}  // namespace
}  // namespace corvale::test
