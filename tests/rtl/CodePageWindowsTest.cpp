// The Windows code pages: the ANSI code page of the process, code pages by
// the names a settings file, a reply or the locale give, and the system's
// conversions without look-alike substitutes (Windows).

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "rtl/CodePage.h"

namespace corvale {
namespace {

struct Conversion {
  std::string in;
  const char* codePage;
  std::string out;
};

TEST(CodePageWindows, LocaleCodePageIsTheAnsiCodePage) {
  EXPECT_EQ(LocaleCodePage(), "CP" + std::to_string(GetACP()));
  // Wine's ANSI code page under C.UTF-8, the tests' locale (tests/CMakeLists.txt).
  EXPECT_EQ(LocaleCodePage(), "CP1252");
  EXPECT_EQ(FromUtf8("citt\xC3\xA0 \xE2\x82\xAC", LocaleCodePage()), "citt\xE0 \x80");
}

TEST(CodePageWindows, FromUtf8ByEveryNameOfACodePage) {
  const Conversion cases[] = {
      {"caff\xC3\xA8 \xE2\x82\xAC", "CP1252", "caff\xE8 \x80"},
      {"caff\xC3\xA8 \xE2\x82\xAC", "cp1252", "caff\xE8 \x80"},
      {"caff\xC3\xA8 \xE2\x82\xAC", "1252", "caff\xE8 \x80"},
      {"caff\xC3\xA8 \xE2\x82\xAC", "windows-1252", "caff\xE8 \x80"},
      {"caff\xC3\xA8 \xE2\x82\xAC", "Windows-1252", "caff\xE8 \x80"},
      {"caff\xC3\xA8 \xE2\x82\xAC", "ISO-8859-1", "caff\xE8 ?"},
      {"caff\xC3\xA8 \xE2\x82\xAC", "ISO-8859-15", "caff\xE8 \xA4"},
      {"caff\xC3\xA8", "CP65001", "caff\xC3\xA8"},
      {"a\xFFz", "CP65001", "a?z"},
      // Мир, μμ, 日本
      {"\xD0\x9C\xD0\xB8\xD1\x80", "CP1251", "\xCC\xE8\xF0"},
      {"\xD0\x9C\xD0\xB8\xD1\x80", "KOI8-R", "\xED\xC9\xD2"},
      {"\xCE\xBC\xCE\xBC", "CP1253", "\xEC\xEC"},
      {"\xCE\xBC\xCE\xBC", "ISO-8859-7", "\xEC\xEC"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "CP932", "\x93\xFA\x96\x7B"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "SHIFT_JIS", "\x93\xFA\x96\x7B"},
      {"\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC", "CP932", "\x93\xFA\x96\x7B ?"},
      // Not code pages of the system: what every code page shares.
      {"a\xC3\xA8z", "CP99999", "a?z"},
      {"a\xC3\xA8z", "CP", "a?z"},
      {"a\xC3\xA8z", "windows-", "a?z"},
      {"a\xC3\xA8z", "CP12520", "a?z"},
      {"a\xC3\xA8z", "UTF-16LE", "a?z"},
  };
  for (const Conversion& c : cases)
    EXPECT_EQ(FromUtf8(c.in, c.codePage), c.out) << c.codePage << " '" << c.in << "'";
}

// A character the code page lacks is "?", never the look-alike the system
// would pick by "best fit" (a plain letter for a letter with a mark, "8" for
// the infinity sign), which would change what a text says.
TEST(CodePageWindows, NoLookAlikeForWhatTheCodePageLacks) {
  const Conversion cases[] = {
      {"\xC4\x81", "CP1252", "?"},          // ā
      {"\xC4\x90", "CP1252", "?"},          // Đ
      {"\xE2\x88\x9E", "CP1252", "?"},      // ∞
      {"\xEF\xBC\xA1", "CP1252", "?"},      // full-width A
      {"\xE2\x80\x94", "ISO-8859-1", "?"},  // em dash
      {"\xC3\xA8", "CP1251", "?"},          // è
      {"\xC3\xA8", "CP932", "?"},           // è
  };
  for (const Conversion& c : cases)
    EXPECT_EQ(FromUtf8(c.in, c.codePage), c.out) << c.codePage << " '" << c.in << "'";
}

TEST(CodePageWindows, ToUtf8ByTheSystemsConversion) {
  const Conversion cases[] = {
      {"caff\xE8 \x80", "CP1252", "caff\xC3\xA8 \xE2\x82\xAC"},
      {"caff\xE8 \x80", "windows-1252", "caff\xC3\xA8 \xE2\x82\xAC"},
      {"\xCC\xE8\xF0", "CP1251", "\xD0\x9C\xD0\xB8\xD1\x80"},
      {"\x93\xFA\x96\x7B", "CP932", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"caff\xC3\xA8", "CP65001", "caff\xC3\xA8"},
      {"a\xFFz", "CP65001", "a?z"},
  };
  for (const Conversion& c : cases) {
    std::string out;
    ASSERT_TRUE(ToUtf8(c.in, c.codePage, out)) << c.codePage;
    EXPECT_EQ(out, c.out) << c.codePage << " '" << c.in << "'";
  }
  for (const char* unknown : {"CP99999", "CP", "UCS-4", "NO-SUCH-CODE"}) {
    std::string untouched = "kept";
    EXPECT_FALSE(ToUtf8("x", unknown, untouched)) << unknown;
    EXPECT_EQ(untouched, "kept") << unknown;
  }
}

// The argument check by the code page numbers the system gives.
TEST(CodePageWindows, IsTextInByCodePageNumber) {
  const struct {
    std::string bytes;
    const char* codePage;
    bool text;
  } cases[] = {
      {"N1~ABCDEFGHIJ04~3", "CP1252", true}, {"caff\xE8 \x80", "CP1252", true},
      {"\x93\xFA\x96\x7B", "CP932", true},   {"N1~\x93", "CP932", false},
      {"caff\xC3\xA8", "CP65001", true},     {"caff\xE8", "CP65001", false},
      {"caff\xC3", "CP65001", false},        {"x", "CP99999", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsTextIn(c.bytes, c.codePage), c.text) << c.codePage << " '" << c.bytes << "'";
}

}  // namespace
}  // namespace corvale
