// The run log on Windows: program paths with backslashes, concurrent
// processes, and a log another program holds open.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "rtl/CommandLine.h"
#include "rtl/InOutError.h"
#include "rtl/Process.h"
#include "rtl/WideTextWindows.h"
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

constexpr int kLines = 250;
const std::string kPadding(80, '.');

// Started by ConcurrentProcessesAddWholeLines as
// "<this program> --append-writer LOG P", the program appends its lines to
// LOG and ends before any test runs.
[[maybe_unused]] const bool kWriter = [] {
  const std::vector<Argument> args = CommandLineArguments(0, nullptr);
  if (args.size() != 3 || args[0].text != "--append-writer") return false;
  UINT status = 0;
  try {
    for (int i = 0; i < kLines; ++i)
      AppendLogLine(args[1].text, "p" + args[2].text + " " + std::to_string(i) + kPadding);
  } catch (...) {
    status = 1;
  }
  ExitProcess(status);
}();

TEST(ScriviLog, LogFileNameOfAWindowsPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Negozio\\Corvale.exe", "Corvale.log"},
      {"C:\\Negozio\\CORVALE.EXE", "CORVALE.log"},
      {"\\\\server\\share\\shop.d\\corvale.exe", "corvale.log"},
      {"C:\\Negozio.d\\corvale", "corvale.log"},
      {"C:\\Negozio/sub\\a.b.exe", "a.b.log"},
  };
  for (const auto& [exe, log] : cases) EXPECT_EQ(LogFileName(exe), log) << exe;
}

// Runs that overlap add whole lines: each holds the lock for its trim and write.
TEST(AppendLogLine, ConcurrentProcessesAddWholeLines) {
  TempDir dir;
  const std::string log = dir / "corvale.log";
  constexpr int kProcesses = 4;
  std::vector<PROCESS_INFORMATION> children;
  for (int p = 0; p < kProcesses; ++p) {
    std::wstring line =
        WideFromUtf8("\"" + ExePath() + "\" --append-writer \"" + log + "\" " + std::to_string(p));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi))
        << GetLastError();
    CloseHandle(pi.hThread);
    children.push_back(pi);
  }
  for (const PROCESS_INFORMATION& pi : children) {
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD status = 99;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(status, 0u);
  }
  ExpectWholeLines(ReadFile(log), std::regex("p[0-3] \\d+\\.{80}"), kProcesses * kLines);
}

// Another program's handle on the log: one that shares writing lets the line
// in, one that does not gives the system's code 32 and leaves the file as it was.
TEST(AppendLogLine, LogHeldByAnotherProgram) {
  struct Case {
    const char* what;
    DWORD access;
    DWORD share;
    std::string outcome;  // "" when the line is added
  } cases[] = {
      {"reader sharing everything", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, ""},
      {"writer sharing reading and writing", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, ""},
      {"reader sharing reading only", GENERIC_READ, FILE_SHARE_READ, "32 I/O error 32"},
      {"writer sharing nothing", GENERIC_READ | GENERIC_WRITE, 0, "32 I/O error 32"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string log = dir / "corvale.log";
    WriteFile(log, "prima\r\n");
    HANDLE held = CreateFileW(WideFromUtf8(log).c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
    std::string outcome;
    try {
      AppendLogLine(log, "riga");
    } catch (const EInOutError& e) {
      outcome = std::to_string(e.ErrorCode()) + " " + e.Message();
    }
    CloseHandle(held);
    EXPECT_EQ(outcome, c.outcome) << c.what;
    EXPECT_EQ(ReadFile(log), c.outcome.empty() ? "prima\r\nriga\r\n" : "prima\r\n") << c.what;
  }
}

// A range of the log locked by another program (any program that may open
// it can) is waited for 5 seconds, then the line fails with the system's
// code for a locked range and the file is left as it was.
TEST(AppendLogLine, LockedRangeIsWaitedForFiveSeconds) {
  TempDir dir;
  const std::string log = dir / "corvale.log";
  WriteFile(log, "prima\r\n");
  HANDLE held =
      CreateFileW(WideFromUtf8(log).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  OVERLAPPED from{};
  ASSERT_TRUE(LockFileEx(held, 0, 0, 1, 0, &from)) << GetLastError();
  const ULONGLONG start = GetTickCount64();
  std::string outcome;
  try {
    AppendLogLine(log, "riga");
  } catch (const EInOutError& e) {
    outcome = std::to_string(e.ErrorCode()) + " " + e.Message();
  }
  const ULONGLONG waited = GetTickCount64() - start;
  CloseHandle(held);
  EXPECT_EQ(outcome, "33 I/O error 33");
  EXPECT_GE(waited, 4900u);
  EXPECT_LT(waited, 10000u);
  EXPECT_EQ(ReadFile(log), "prima\r\n");
}

// A second name of another file is no log of its own: refused with 5, the
// file it leads to left as it was.
TEST(AppendLogLine, HardLinkIsRefused) {
  TempDir dir;
  const std::string other = dir / "altro.txt";
  const std::string log = dir / "corvale.log";
  WriteFile(other, "altro\x1a");
  ASSERT_TRUE(CreateHardLinkW(WideFromUtf8(log).c_str(), WideFromUtf8(other).c_str(), nullptr))
      << GetLastError();
  std::string outcome;
  try {
    AppendLogLine(log, "riga");
  } catch (const EInOutError& e) {
    outcome = std::to_string(e.ErrorCode()) + " " + e.Message();
  }
  EXPECT_EQ(outcome, "5 File access denied");
  EXPECT_EQ(ReadFile(other), "altro\x1a");
}

// A name the file functions take only with the long-path prefix is refused
// before anything is made.
TEST(AppendLogLine, FullNameBeyondTheClassicLimit) {
  TempDir dir;
  const std::string folder = dir / std::string(240 - dir.Path().size(), 'f');
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr)) << GetLastError();
  const struct {
    std::string name;
    std::string outcome;
  } cases[] = {
      {folder + "\\" + std::string(259 - folder.size() - 1, 'n'), ""},
      {folder + "\\" + std::string(260 - folder.size() - 1, 'n'), "3 Invalid file name - "},
  };
  for (const auto& c : cases) {
    std::string outcome;
    try {
      AppendLogLine(c.name, "riga");
    } catch (const EInOutError& e) {
      outcome = std::to_string(e.ErrorCode()) + " " + e.Message();
    }
    EXPECT_EQ(outcome, c.outcome.empty() ? "" : c.outcome + c.name) << c.name.size();
    EXPECT_EQ(FileExists(c.name), c.outcome.empty()) << c.name.size();
  }
}

}  // namespace
}  // namespace corvale
