// ScriviLog itself on Windows, run in a folder of its own as the shop's caller
// would: the user's regional formats and the ANSI code page. The formats are
// settings of the Wine prefix that other test programs see: this program runs
// alone (USER_LOCALE in tests/CMakeLists.txt) and puts them back.

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

#include "rtl/Process.h"
#include "rtl/WideTextWindows.h"
#include "support/TempDir.h"
#include "support/UserLocaleWindows.h"
#include "uBaseIni/ScriviLog.h"

namespace corvale {
namespace {

using test::ReadFile;
using test::TempDir;
using test::UserFormats;
using test::UserFormatsSet;

// The log takes the formats at its first line, once per process: each test
// sets them first and is a process of its own.
class ScriviLogInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentDir();
    ASSERT_TRUE(SetCurrentDirectoryW(WideFromUtf8(dir_.Path()).c_str())) << GetLastError();
  }
  void TearDown() override { EXPECT_TRUE(SetCurrentDirectoryW(WideFromUtf8(saved_).c_str())); }

  // The lines of the run log in the current folder.
  std::string Log() const { return ReadFile(dir_ / LogFileName(ExePath())); }

  TempDir dir_;
  std::string saved_;
};

// The test program's ANSI code page is 1252 (tests/CMakeLists.txt): "è" and
// "€" are its bytes E8 and 80; Greek letters it lacks are "?".
TEST_F(ScriviLogInFolder, TwentyFourHoursWithFullStops) {
  UserFormatsSet formats(UserFormats{"dd.MM.yyyy", "HH:mm:ss", "", ""});
  ScriviLog("caff\xC3\xA8 \xE2\x82\xAC");
  ScriviLog("due");
  const std::string stamp = R"(\d\d\.\d\d\.\d{4} - \d\d:\d\d:\d\d )";
  EXPECT_TRUE(std::regex_match(Log(), std::regex(stamp + "caff\xE8 \x80\r\n" + stamp + "due\r\n")))
      << Log();
}

TEST_F(ScriviLogInFolder, TwelveHoursWithTimeWordsOfAnotherScript) {
  UserFormatsSet formats(
      UserFormats{"M/d/yyyy", "h:mm:ss tt", "\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC"});
  ScriviLog("uno");
  const std::string stamp = R"(\d\d/\d\d/\d{4} - \d{1,2}:\d\d:\d\d \?\? )";
  EXPECT_TRUE(std::regex_match(Log(), std::regex(stamp + "uno\r\n"))) << Log();
}

}  // namespace
}  // namespace corvale
