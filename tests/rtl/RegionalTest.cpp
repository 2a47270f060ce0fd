/*
 * Checks the regional formatting with patterns set by hand, so no locale is read: the separator
 * found in a date pattern, long-time and short-date patterns, the log date built from the
 * separator, and Windows pictures turned into patterns.
 */
#include <gtest/gtest.h>

#include <string>

#include "RegionalMoments.h"
#include "rtl/Regional.h"

namespace corvale {
namespace {

TEST(Regional, DateSeparatorIsTheFirstSeparatorAfterTheFirstConversion) {
  // The separator is the first character after the first conversion that is not itself a
  // conversion: in "%d%-m.%Y" the %-m is skipped and '.' is found, and %D and %F count as their
  // expansions; with no such character, as in "%Y%m%d", or a non-ASCII one, '/' is used.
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
  // Binds to kAfternoon or kMidnight, which live for the whole program.
  const std::tm& when;
  std::string expected;
};

TEST(Regional, FormatsTimePatternsWithoutTheLocale) {
  RegionalFormats f;
  f.amPm[0] = "AM";
  f.amPm[1] = "PM";
  // The huge width comes out as 32 characters, 30 zeros and 09; a lone % or %- at the end is
  // written as it stands, and the O and E modifiers are ignored.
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
      // Left to the system: the tests run in the C locale on Linux, and in
      // Wine's en-US (from C.UTF-8) on Windows.
      {"%b", kAfternoon, "Jun"},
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
  // FormatLogDate joins day, month and a four-digit year with dateSeparator whatever
  // shortDateFormat holds, so year 999 becomes 0999.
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
  // Each picture is checked as text, then by formatting kAfternoon with it. Quoted text is copied
  // and a doubled quote inside it gives an apostrophe. % becomes %%, t and tt both give %p, and gg
  // vanishes.
  for (const Case& c : cases) {
    EXPECT_EQ(PatternFromPicture(c.picture), c.pattern) << c.picture;
    f.longTimeFormat = PatternFromPicture(c.picture);
    EXPECT_EQ(FormatLongTime(kAfternoon, f), c.afternoon) << c.picture;
  }
}

}  // namespace
}  // namespace corvale
