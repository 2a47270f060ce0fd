/*
 * Tests conversion between UTF-8 and text in a named code page, the check that bytes are whole
 * text in a code page, and the UTF-8/UTF-16 helpers. FromUtf8 returns its result and puts "?" for
 * each character the target lacks or the input cannot decode. ToUtf8 reports success and writes
 * into an output string; for an unknown code page name it returns false and leaves that string as
 * it was. IsTextIn answers false for an unknown name, for undecodable bytes and for a character
 * cut off at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/CodePage.h"
#include "rtl/Utf8.h"

namespace corvale {
namespace {

// Input bytes, the code page name and the expected output, shared by both conversion tests.
struct Conversion {
  std::string in;
  const char* codePage;
  std::string out;
};

TEST(CodePage, FromUtf8WritesQuestionMarksForWhatTheCodePageLacks) {
  // An unknown code page name does not make FromUtf8 fail: ASCII passes and anything else becomes
  // "?".
  const Conversion cases[] = {
      {"citt\xC3\xA0 \xE2\x82\xAC", "ISO-8859-1", "citt\xE0 ?"},
      {"citt\xC3\xA0 \xE2\x82\xAC", "ISO-8859-15", "citt\xE0 \xA4"},
      {"\xF0\x9F\x98\x80z", "ISO-8859-1", "?z"},
      {"citt\xC3\xA0", "UTF-8", "citt\xC3\xA0"},
      {"a\xFFz", "UTF-8", "a?z"},
      {"a\xC3\xA0\xFFz", "ISO-8859-1", "a\xE0?z"},
      {"a\xE2\x82", "ISO-8859-1", "a?"},
      {"plain", "ANSI_X3.4-1968", "plain"},
      {"\xC3\xA8!", "ANSI_X3.4-1968", "?!"},
      {"a\xC3\xA8", "NO-SUCH-CODE", "a?"},
      {"", "ISO-8859-1", ""},
  };
  for (const Conversion& c : cases)
    EXPECT_EQ(FromUtf8(c.in, c.codePage), c.out) << c.codePage << " '" << c.in << "'";
}

TEST(CodePage, ToUtf8DecodesWithQuestionMarksForBadInput) {
  // An odd byte left at the end of UTF-16 input, or a multi-byte sequence cut short, decodes to a
  // single "?".
  const Conversion cases[] = {
      {"citt\xE0", "ISO-8859-1", "citt\xC3\xA0"},
      {"a\xFFz", "UTF-8", "a?z"},
      {"a\xE2\x82", "UTF-8", "a?"},
      // A lone surrogate is one bad unit: what follows stays aligned.
      {std::string("a\0\x00\xD8z\0", 6), "UTF-16LE", "a?z"},
      {std::string("a\0b", 3), "UTF-16LE", "a?"},
      {std::string("\0a\xD8\x3D\xDE\x00", 6), "UTF-16BE", "a\xF0\x9F\x98\x80"},
      {"caff\xE8", "ANSI_X3.4-1968", "caff?"},
      // 日本, and a character cut off after its first byte.
      {"\x93\xFA\x96\x7B", "SHIFT_JIS", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"a\x93", "SHIFT_JIS", "a?"},
  };
  for (const Conversion& c : cases) {
    std::string out;
    ASSERT_TRUE(ToUtf8(c.in, c.codePage, out)) << c.codePage;
    EXPECT_EQ(out, c.out) << c.codePage << " '" << c.in << "'";
  }
  // An unknown code page makes ToUtf8 fail without touching the output string.
  std::string untouched = "kept";
  EXPECT_FALSE(ToUtf8("x", "NO-SUCH-CODE", untouched));
  EXPECT_EQ(untouched, "kept");
}

// What the check of the movement's argument asks: all of it is text in the
// code page, no character cut off at the end.
TEST(CodePage, IsTextIn) {
  const struct {
    std::string bytes;
    const char* codePage;
    bool text;
  } cases[] = {
      {"N1~ABCDEFGHIJ04~3", "UTF-8", true},  {"citt\xC3\xA0", "UTF-8", true},
      {"citt\xE0", "UTF-8", false},          {"citt\xC3", "UTF-8", false},
      {"citt\xE0", "ISO-8859-1", true},      {"plain", "ANSI_X3.4-1968", true},
      {"citt\xE0", "ANSI_X3.4-1968", false}, {"\x93\xFA\x96\x7B", "SHIFT_JIS", true},
      {"N1~\x93", "SHIFT_JIS", false},       {"", "UTF-8", true},
      {"x", "NO-SUCH-CODE", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsTextIn(c.bytes, c.codePage), c.text) << c.codePage << " '" << c.bytes << "'";
}

// A 600000-byte input must come out as all 300000 converted bytes and convert back in full, not
// cut short.
TEST(CodePage, LongTextsConvertWhole) {
  std::string utf8;
  for (int i = 0; i < 300000; ++i) utf8 += "\xC3\xA8";  // è
  const std::string latin1 = FromUtf8(utf8, "ISO-8859-1");
  EXPECT_EQ(latin1, std::string(300000, '\xE8'));
  std::string back;
  ASSERT_TRUE(ToUtf8(latin1, "ISO-8859-1", back));
  EXPECT_EQ(back, utf8);
}

// Each case pairs UTF-8 text with its length in UTF-16 units; "a", a four-byte character and "z"
// give 1 + 2 + 1 = 4.
TEST(CodePage, Utf16LengthCountsPairsOutsideTheBasicPlaneTwice) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"citt\xC3\xA0", 5},
      {"\xE2\x82\xAC", 1},
      {"\xF0\x9F\x98\x80", 2},
      {"a\xF0\x9F\x98\x80z", 4},
  };
  for (const auto& [text, units] : cases) EXPECT_EQ(Utf16Length(text), units) << text;
}

TEST(CodePage, Utf16RoundTripAndQuestionMarks) {
  const std::string text = "Citt\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80";  // "Città € 😀"
  const std::u16string wide = Utf16FromUtf8(text);
  EXPECT_EQ(wide, u"Citt\u00E0 \u20AC \U0001F600");
  EXPECT_EQ(Utf8FromUtf16(wide), text);
  EXPECT_EQ(Utf16FromUtf8("a\xFF"
                          "b\xC3"),
            u"a?b?");
  // Lone surrogates, a high one and a low one each without its partner, become one "?" apiece.
  EXPECT_EQ(Utf8FromUtf16(std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00)),
            "x?y?");
}

}  // namespace
}  // namespace corvale
