// The regional formats of real glibc locales (Linux).

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "RegionalMoments.h"
#include "rtl/CodePage.h"
#include "rtl/ProfileFile.h"
#include "rtl/Regional.h"
#include "support/LocaleDef.h"
#include "support/TempDir.h"

namespace corvale {
namespace {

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
