/*
 * Tests the parts of the run log that work the same on every system. LogFileName turns the program
 * path into the log's name. FormatLogLine builds a stamped line from a std::tm, a RegionalFormats
 * and the message. AppendLogLine adds the line with CR LF, after cutting a trailing Ctrl-Z. On
 * failure it raises EInOutError with a code and a message. Every file test works inside its own
 * TempDir, so the cases never share a log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "rtl/InOutError.h"
#include "rtl/Process.h"
#include "support/TempDir.h"
#include "uBaseIni/AppendLogLine.h"
#include "uBaseIni/ScriviLog.h"

namespace corvale {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The separator as a string, so names for the running system can be built by concatenation.
const std::string kSeparator(1, kPathSeparator);

TEST(ScriviLog, LogFileNameChangesTheExtension) {
  // Only the last path component counts, and text after its last dot becomes "log". "a.b.c" gives
  // "a.b.log", and "corvale." gives "corvale.log". A leading dot alone, as in ".corvale", gets
  // ".log" added. A dot in a folder name, as in "/opt.d", is ignored.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/corvale/corvale", "corvale.log"},
      {"C:/Negozio/Corvale.exe", "Corvale.log"},
      {"/opt/Corvale-test.exe", "Corvale-test.log"},
      {"/opt/a.b.c", "a.b.log"},
      {"/opt/.corvale", ".corvale.log"},
      {"/opt/corvale.", "corvale.log"},
      {"/opt.d/corvale", "corvale.log"},
      {"corvale", "corvale.log"},
  };
  for (const auto& [exe, log] : cases) EXPECT_EQ(LogFileName(exe), log) << exe;
}

TEST(ScriviLog, FormatLogLineStampsDateAndTime) {
  std::tm when{};
  when.tm_year = 2015 - 1900;
  // tm_mon counts from zero, so 5 is June and the stamp shows 06; tm_year counts from 1900.
  when.tm_mon = 5;
  when.tm_mday = 3;
  when.tm_hour = 14;
  when.tm_min = 5;
  when.tm_sec = 9;
  // A default RegionalFormats gives '/' dates and 24-hour times. The second one sets '.' and a
  // 12-hour picture where %-I drops the leading zero, so hour 14 prints as "2" with PM.
  RegionalFormats slash;
  RegionalFormats stop;
  stop.dateSeparator = '.';
  stop.longTimeFormat = "%-I:%M:%S %p";
  EXPECT_EQ(FormatLogLine(when, slash, "LeggiDb - Trovata Taglia"),
            "03/06/2015 - 14:05:09 LeggiDb - Trovata Taglia");
  EXPECT_EQ(FormatLogLine(when, stop, "msg"), "03.06.2015 - 2:05:09 PM msg");
}

// A message's control characters are written as \xNN, so that no value
// can end its line and start a forged one, nor reach a terminal that shows
// the log; everything else stays, UTF-8 characters included.
TEST(ScriviLog, FormatLogLineEscapesControlCharacters) {
  // Only year and day are set; everything else stays zero, so each stamp reads 01/01/2015 -
  // 00:00:00.
  std::tm when{};
  when.tm_year = 2015 - 1900;
  when.tm_mday = 1;
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb", "a\\x0D\\x0Ab"},
      {"tab\there", "tab\\x09here"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b]0;cassa\x07\x1b[2J", "\\x1B]0;cassa\\x07\\x1B[2J"},
      {"del\x7f \x1f~", "del\\x7F \\x1F~"},
      {"citt\xC3\xA0 \xE2\x82\xAC \\x41", "citt\xC3\xA0 \xE2\x82\xAC \\x41"},
  };
  // The cases show control bytes, 0x7F among them, as two uppercase hex digits. Bytes from 0x80 up
  // and a literal backslash pass through unchanged.
  for (const auto& [message, shown] : cases)
    EXPECT_EQ(FormatLogLine(when, RegionalFormats{}, message), "01/01/2015 - 00:00:00 " + shown)
        << shown;
}

TEST(AppendLogLine, CreatesTheFileThenAppendsLinesEndingCrLf) {
  TempDir dir;
  const std::string log = dir / "corvale.log";
  AppendLogLine(log, "uno");
  AppendLogLine(log, "due");
  // An empty message still adds a bare CR LF.
  AppendLogLine(log, "");
  EXPECT_EQ(ReadFile(log), "uno\r\ndue\r\n\r\n");
}

TEST(AppendLogLine, CutsAtTheFirstCtrlZOfTheLast128Bytes) {
  const std::string a72(72, 'a');
  const std::string b127(127, 'b');
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  // The window is the last 128 bytes. In "first of the window" the file is 72+1+127 = 200 bytes,
  // so the window starts at offset 72, on the Ctrl-Z, and the cut is made there. One more 'b'
  // makes 201 bytes and moves the start to 73, so that Ctrl-Z stays. A cut drops everything after
  // it, later Ctrl-Z bytes included.
  const Case cases[] = {
      {"at the end", "x\r\n\x1a", "x\r\nz\r\n"},
      {"first of several", "x\x1ay\x1a", "xz\r\n"},
      {"only byte", "\x1a", "z\r\n"},
      {"first of the window", a72 + "\x1a" + b127, a72 + "z\r\n"},
      {"just before the window", a72 + "\x1a" + b127 + "b", a72 + "\x1a" + b127 + "bz\r\n"},
      {"earlier ones stay", "\x1a" + std::string(200, 'c'),
       "\x1a" + std::string(200, 'c') + "z\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string log = dir / "corvale.log";
    WriteFile(log, c.before);
    AppendLogLine(log, "z");
    EXPECT_EQ(ReadFile(log), c.after) << c.what;
  }
}

TEST(AppendLogLine, FailuresRaiseTheFileErrorAndLeaveNoFile) {
  struct Case {
    const char* what;
    std::string name;  // inside the test folder
    std::function<void(const TempDir&)> prepare;
    int code;
    bool nameInMessage;
    std::string message;
  };
  const auto none = [](const TempDir&) {};
  // Code 3 is for a name that cannot be reached, and its message ends with the full name. Code 5
  // is for a folder that holds the name, and its message has no name.
  const Case cases[] = {
      {"missing folder", "gone" + kSeparator + "corvale.log", none, 3, true,
       "Invalid file name - "},
      {"file as folder", "file" + kSeparator + "corvale.log",
       [](const TempDir& d) { WriteFile(d / "file", ""); }, 3, true, "Invalid file name - "},
      {"name too long", std::string(300, 'n') + ".log", none, 3, true, "Invalid file name - "},
      {"folder of that name", "corvale.log",
       [](const TempDir& d) { ASSERT_TRUE(std::filesystem::create_directory(d / "corvale.log")); },
       5, false, "File access denied"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.prepare(dir);
    const std::string full = dir / c.name;
    try {
      AppendLogLine(full, "riga");
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code) << c.what;
      EXPECT_EQ(e.Message(), c.nameInMessage ? c.message + full : c.message) << c.what;
    }
    // The missing folder must not be created on the way to the error.
    EXPECT_FALSE(FileExists(dir / "gone")) << c.what;
  }
}

}  // namespace
}  // namespace corvale
