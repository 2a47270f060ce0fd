// The run log on Linux: concurrent processes, symbolic links, folder rights
// and the current folder, in the C locale of the test process.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "rtl/InOutError.h"
#include "rtl/Process.h"
#include "support/TempDir.h"
#include "support/WholeLines.h"
#include "uBaseIni/AppendLogLine.h"
#include "uBaseIni/ScriviLog.h"

namespace corvale {
namespace {

using test::ExpectWholeLines;
using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs that overlap add whole lines: each holds the lock for its trim and write.
TEST(AppendLogLine, ConcurrentProcessesAddWholeLines) {
  TempDir dir;
  const std::string log = dir / "corvale.log";
  constexpr int kProcesses = 4;
  constexpr int kLines = 250;
  const std::string padding(80, '.');
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        for (int i = 0; i < kLines; ++i)
          AppendLogLine(log, "p" + std::to_string(p) + " " + std::to_string(i) + padding);
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectWholeLines(ReadFile(log), std::regex("p[0-3] \\d+\\.{80}"), kProcesses * kLines);
}

// The log is used only when it is a regular file of its own: a name that
// leads elsewhere is refused with 5, and neither the file it leads to nor a
// missing one it names is touched (no Ctrl-Z trim, no line, no new file).
TEST(AppendLogLine, AnythingButARegularFileOfItsOwnIsRefused) {
  const std::string other = "altro\x1a ancora";
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> plant;  // makes corvale.log
  };
  const Case cases[] = {
      {"symbolic link to a file",
       [](const TempDir& d) { ASSERT_EQ(symlink("altro", (d / "corvale.log").c_str()), 0); }},
      {"symbolic link to a missing file",
       [](const TempDir& d) { ASSERT_EQ(symlink("nuovo", (d / "corvale.log").c_str()), 0); }},
      {"symbolic link into a missing folder",
       [](const TempDir& d) { ASSERT_EQ(symlink("via/nuovo", (d / "corvale.log").c_str()), 0); }},
      {"hard link",
       [](const TempDir& d) {
         ASSERT_EQ(link((d / "altro").c_str(), (d / "corvale.log").c_str()), 0);
       }},
      {"FIFO", [](const TempDir& d) { ASSERT_EQ(mkfifo((d / "corvale.log").c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "altro", other);
    c.plant(dir);
    std::string outcome;
    try {
      AppendLogLine(dir / "corvale.log", "riga");
    } catch (const EInOutError& e) {
      outcome = std::to_string(e.ErrorCode()) + " " + e.Message();
    }
    EXPECT_EQ(outcome, "5 File access denied") << c.what;
    EXPECT_EQ(ReadFile(dir / "altro"), other) << c.what;
    EXPECT_FALSE(FileExists(dir / "nuovo")) << c.what;
    EXPECT_FALSE(FileExists(dir / "via")) << c.what;
  }
}

// Folder rights do not bind root, so as root the append runs in a child that
// has become the unprivileged user nobody.
TEST(AppendLogLine, ReadOnlyFolderIsAccessDenied) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string folder = dir / "ro";
  ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  auto append = [&]() -> std::string {
    try {
      AppendLogLine(folder + "/corvale.log", "riga");
      return "no error";
    } catch (const EInOutError& e) {
      return std::to_string(e.ErrorCode()) + " " + e.Message();
    }
  };
  const std::string expected = "5 File access denied";
  if (geteuid() != 0) {
    EXPECT_EQ(append(), expected);
  } else {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const uid_t nobody = 65534;
      bool dropped = setgid(nobody) == 0 && setuid(nobody) == 0;
      _exit(!dropped ? 2 : append() == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: another outcome than \"" << expected << "\", 2: could not become nobody";
  }
  EXPECT_FALSE(FileExists(folder + "/corvale.log"));
}

// ScriviLog itself, run in a folder of its own as the shop's caller would.
class ScriviLogInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentDir();
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(saved_.c_str()), 0); }

  TempDir dir_;
  const std::string logName_ = LogFileName(ExePath());
  std::string saved_;
};

TEST_F(ScriviLogInFolder, WritesStampedLinesInTheLocaleCodePage) {
  // The test process keeps the C locale: '/' dates, 24-hour times, ASCII.
  ScriviLog("citt\xC3\xA0 \xE2\x82\xAC");
  ScriviLog("due");
  const std::string stamp = R"(\d\d/\d\d/\d{4} - \d\d:\d\d:\d\d )";
  EXPECT_TRUE(std::regex_match(ReadFile(dir_ / logName_),
                               std::regex(stamp + R"(citt\? \?\r\n)" + stamp + "due\r\n")))
      << ReadFile(dir_ / logName_);
}

TEST_F(ScriviLogInFolder, RemovedCurrentFolderIsAnInvalidFileName) {
  const std::string gone = dir_ / "gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  // Whatever PWD says, the name is the folder the process was in.
  setenv("PWD", "/elsewhere", 1);
  try {
    ScriviLog("riga");
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), 3);
    EXPECT_EQ(e.Message(), "Invalid file name - " + gone + "/" + logName_);
  }
}

}  // namespace
}  // namespace corvale
