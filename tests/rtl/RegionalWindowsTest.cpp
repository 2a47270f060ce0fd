// The user's regional formats as the Windows user set them (Windows). They
// are settings of the Wine prefix that other test programs see: this program
// runs alone (USER_LOCALE in tests/CMakeLists.txt) and puts them back.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "RegionalMoments.h"
#include "rtl/Regional.h"
#include "support/UserLocaleWindows.h"

namespace corvale {
namespace {

using test::UserFormats;
using test::UserFormatsSet;

struct Case {
  UserFormats formats;
  char separator;
  const char* logDate;    // kAfternoon as the run log writes its date
  const char* longTime;   // ... its time
  const char* shortDate;  // ... and in the short date format
};

TEST(UserRegionalFormats, FromLocaleTakesTheUsersPictures) {
  const Case cases[] = {
      {{"dd.MM.yyyy", "HH:mm:ss", "", ""}, '.', "03.06.2015", "14:05:09", "03.06.2015"},
      {{"M/d/yyyy", "h:mm:ss tt", "AM", "PM"}, '/', "03/06/2015", "2:05:09 PM", "6/3/2015"},
      {{"dd-MM-yy", "HH.mm.ss", "", ""}, '-', "03-06-2015", "14.05.09", "03-06-15"},
      // Time words that are not ASCII come as UTF-8: μμ, 오후.
      {{"d/M/yyyy", "h:mm:ss tt", "\xCF\x80\xCE\xBC", "\xCE\xBC\xCE\xBC"},
       '/',
       "03/06/2015",
       "2:05:09 \xCE\xBC\xCE\xBC",
       "3/6/2015"},
      {{"yyyy. MM. dd.", "tt h:mm:ss", "\xEC\x98\xA4\xEC\xA0\x84", "\xEC\x98\xA4\xED\x9B\x84"},
       '.',
       "03.06.2015",
       "\xEC\x98\xA4\xED\x9B\x84 2:05:09",
       "2015. 06. 03."},
      // Names of months and days come from the user's locale, here en-US.
      {{"dd-MMM-yy", "HH:mm:ss", "", ""}, '-', "03-06-2015", "14:05:09", "03-Jun-15"},
      {{"ddd d MMMM yyyy", "HH:mm:ss", "", ""}, ' ', "03 06 2015", "14:05:09", "Wed 3 June 2015"},
  };
  for (const Case& c : cases) {
    const std::string what = c.formats.shortDate + " " + c.formats.longTime;
    UserFormatsSet set(c.formats);
    const RegionalFormats f = RegionalFormats::FromLocale();
    EXPECT_EQ(f.dateSeparator, c.separator) << what;
    EXPECT_EQ(FormatLogDate(kAfternoon, f), c.logDate) << what;
    EXPECT_EQ(FormatLongTime(kAfternoon, f), c.longTime) << what;
    EXPECT_EQ(FormatShortDate(kAfternoon, f), c.shortDate) << what;
  }
}

// The log's date holds one separator character: a date separator that is
// longer or not ASCII leaves the first one the short date shows, or '/'.
TEST(UserRegionalFormats, SeparatorTheLogCannotWrite) {
  const struct {
    const char* sDate;
    const char* shortDate;
    char separator;
  } cases[] = {
      {". ", "yyyy. MM. dd.", '.'},
      {"\xE5\xB9\xB4", "yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'd'\xE6\x97\xA5'", '/'},
  };
  for (const auto& c : cases) {
    UserFormatsSet set({c.shortDate, "HH:mm:ss", "", ""});
    test::SetUserLocaleValue(LOCALE_SDATE, c.sDate);
    ASSERT_EQ(test::UserLocaleValue(LOCALE_SDATE), c.sDate);
    EXPECT_EQ(RegionalFormats::FromLocale().dateSeparator, c.separator) << c.shortDate;
  }
}

}  // namespace
}  // namespace corvale
