#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "rtl/CodePage.h"
#include "rtl/ProfileFile.h"
#include "rtl/Regional.h"
#include "support/LocaleDef.h"
#include "support/TempDir.h"

namespace corvale {
namespace {

std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

const std::tm kAfternoon = At(2015, 6, 3, 14, 5, 9);
const std::tm kMidnight = At(2015, 6, 3, 0, 7, 3);

TEST(Regional, DateSeparatorIsTheFirstSeparatorAfterTheFirstConversion) {
  const std::pair<const char*, char> cases[] = {
      {"%d/%m/%Y", '/'},
      {"%d.%m.%Y", '.'},
      {"%m/%d/%y", '/'},
      {"%Y-%m-%d", '-'},
      {"%D", '/'},
      {"%F", '-'},
      {"%e.%-m.%Y", '.'},
      {"%d%-m.%Y", '.'},
      {"%Y. %m. %d.", '.'},
      {"%d %m %Y", ' '},
      {"%Y%m%d", '/'},
      {"", '/'},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", '/'},
  };
  for (const auto& [pattern, separator] : cases)
    EXPECT_EQ(DateSeparatorOf(pattern), separator) << "'" << pattern << "'";
}

struct Case {
  const char* pattern;
  const std::tm& when;
  std::string expected;
};

TEST(Regional, FormatsTimePatternsWithoutTheLocale) {
  RegionalFormats f;
  f.amPm[0] = "AM";
  f.amPm[1] = "PM";
  const Case cases[] = {
      {"%H:%M:%S", kAfternoon, "14:05:09"},
      {"%T", kAfternoon, "14:05:09"},
      {"%-I:%M:%S %p", kAfternoon, "2:05:09 PM"},
      {"%I:%M:%S %p", kAfternoon, "02:05:09 PM"},
      {"%r", kAfternoon, "02:05:09 PM"},
      {"%I:%M %p", kMidnight, "12:07 AM"},
      {"%l:%M %P", kAfternoon, " 2:05 pm"},
      {"%k|%-H|%_M", kMidnight, " 0|0| 7"},
      {"%R", kAfternoon, "14:05"},
      {"%H.%M.%S Uhr", kAfternoon, "14.05.09 Uhr"},
      {"%OH:%EM", kAfternoon, "14:05"},
      {"%3S|%^p", kAfternoon, "009|PM"},
      {"%%%t%n", kAfternoon, "%\t\n"},
      {"%H%", kAfternoon, "14%"},
      {"%H%-", kAfternoon, "14%-"},
      {"%99999999S", kAfternoon, std::string(30, '0') + "09"},
      {"%b", kAfternoon, "Jun"},  // left to strftime; the tests run in the C locale
  };
  for (const Case& c : cases) {
    f.longTimeFormat = c.pattern;
    EXPECT_EQ(FormatLongTime(c.when, f), c.expected) << "'" << c.pattern << "'";
  }
}

TEST(Regional, FormatsDatePatternsWithoutTheLocale) {
  RegionalFormats f;
  const Case cases[] = {
      {"%d/%m/%Y", kAfternoon, "03/06/2015"}, {"%e.%m.%y", kAfternoon, " 3.06.15"},
      {"%-d.%-m.%Y", kAfternoon, "3.6.2015"}, {"%D", kAfternoon, "06/03/15"},
      {"%x", kAfternoon, "06/03/15"},         {"%F", kAfternoon, "2015-06-03"},
      {"%C|%y", kAfternoon, "20|15"},
  };
  for (const Case& c : cases) {
    f.shortDateFormat = c.pattern;
    EXPECT_EQ(FormatShortDate(c.when, f), c.expected) << "'" << c.pattern << "'";
  }
  f.dateSeparator = '/';
  EXPECT_EQ(FormatLogDate(kAfternoon, f), "03/06/2015");
  f.dateSeparator = '.';
  EXPECT_EQ(FormatLogDate(At(999, 12, 31, 0, 0, 0), f), "31.12.0999");
}

// Windows pictures of the user's locale become patterns that format alike.
TEST(Regional, WindowsPicturesBecomePatterns) {
  RegionalFormats f;
  f.amPm[0] = "AM";
  f.amPm[1] = "PM";
  struct Case {
    const char* picture;
    const char* pattern;
    const char* afternoon;  // kAfternoon formatted with it
  } cases[] = {
      {"dd/MM/yyyy", "%d/%m/%Y", "03/06/2015"},
      {"d.M.yy", "%-d.%-m.%y", "3.6.15"},
      {"yyyy-MM-dd", "%Y-%m-%d", "2015-06-03"},
      {"HH:mm:ss", "%H:%M:%S", "14:05:09"},
      {"h:mm:ss tt", "%-I:%M:%S %p", "2:05:09 PM"},
      {"hh.mm.ss t", "%I.%M.%S %p", "02.05.09 PM"},
      {"H' h 'mm' min'", "%-H h %M min", "14 h 05 min"},
      {"HH'h''s' 100%", "%Hh's 100%%", "14h's 100%"},
      {"gg yyyy", " %Y", " 2015"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PatternFromPicture(c.picture), c.pattern) << c.picture;
    f.longTimeFormat = PatternFromPicture(c.picture);
    EXPECT_EQ(FormatLongTime(kAfternoon, f), c.afternoon) << c.picture;
  }
}

// Real locales compiled from the system's sources into a private folder, so
// the patterns come from glibc exactly as a shop machine would have them.
class RealLocale : public ::testing::Test {
 protected:
  // Compiles `source` with `charset` and makes it the process locale, as
  // main's setlocale would. The sources come with the locales package, which
  // the test command installs; callers return when Loaded() is false.
  void Use(const char* source, const char* charset) {
    const std::string name = test::CompileLocale(dir_, source, charset);
    // setlocale rather than newlocale: glibc's newlocale keeps the LOCPATH
    // list it builds, which the leak checker of sanitized builds reports.
    setenv("LOCPATH", dir_.Path().c_str(), 1);
    loaded_ = setlocale(LC_ALL, name.c_str()) != nullptr;
    unsetenv("LOCPATH");
    ASSERT_TRUE(loaded_) << "locale " << name << " not loaded";
  }
  bool Loaded() const { return loaded_; }

  void TearDown() override { setlocale(LC_ALL, "C"); }

  test::TempDir dir_;
  bool loaded_ = false;
};

TEST_F(RealLocale, GermanUsesFullStopsAndTwentyFourHours) {
  Use("de_DE", "UTF-8");
  if (!Loaded()) return;
  RegionalFormats f = RegionalFormats::FromLocale();
  EXPECT_EQ(f.dateSeparator, '.');
  EXPECT_EQ(FormatLogDate(kAfternoon, f), "03.06.2015");
  EXPECT_EQ(FormatLongTime(kAfternoon, f), "14:05:09");
  EXPECT_EQ(FormatShortDate(kAfternoon, f), "03.06.2015");
  EXPECT_EQ(LocaleCodePage(), "UTF-8");
}

TEST_F(RealLocale, AmericanLatin1UsesTwelveHoursAndItsCodePage) {
  Use("en_US", "ISO-8859-1");
  if (!Loaded()) return;
  RegionalFormats f = RegionalFormats::FromLocale();
  EXPECT_EQ(f.dateSeparator, '/');
  EXPECT_EQ(FormatLongTime(kAfternoon, f), "02:05:09 PM") << "T_FMT %r expanded";
  EXPECT_EQ(FormatShortDate(kAfternoon, f), "06/03/2015");
  ASSERT_EQ(LocaleCodePage(), "ISO-8859-1");
  EXPECT_EQ(FromUtf8("citt\xC3\xA0 \xE2\x82\xAC", LocaleCodePage()), "citt\xE0 ?");
  EXPECT_EQ(ProfileFile::ReadStringFrom("[S]\nA=citt\xE0\n", "S", "A", ""), "citt\xC3\xA0");
}

// Locales whose time words are not ASCII give them in their own code page;
// the formats hold UTF-8 like every other text of the program.
TEST_F(RealLocale, TimeWordsOfEightBitAndMultiByteCodePagesBecomeUtf8) {
  struct Case {
    const char *source, *charset, *longTime;
  } cases[] = {
      {"el_GR", "ISO-8859-7", "02:05:09 \xCE\xBC\xCE\xBC"},                 // "μμ"
      {"ko_KR", "EUC-KR", "14\xEC\x8B\x9C 05\xEB\xB6\x84 09\xEC\xB4\x88"},  // "14시 05분 09초"
  };
  for (const Case& c : cases) {
    Use(c.source, c.charset);
    if (!Loaded()) return;
    RegionalFormats f = RegionalFormats::FromLocale();
    EXPECT_EQ(FormatLongTime(kAfternoon, f), c.longTime) << c.source;
  }
}

}  // namespace
}  // namespace corvale
