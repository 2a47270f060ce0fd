// The reply's character sets: one table, so a reply reads alike on every
// system. Each case runs on Linux and, as a Windows program, under Wine.

#include <gtest/gtest.h>

#include <string>

#include "http/Charset.h"

namespace corvale::http {
namespace {

struct Case {
  std::string charset;
  std::string bytes;
  std::string text;  // UTF-8
};

std::string B(const char* s, std::size_t n) { return std::string(s, n); }

TEST(Charset, DecodesByTheTable) {
  const Case cases[] = {
      {"utf-8", "caff\xC3\xA8", "caff\xC3\xA8"},
      {"UTF8", "caff\xC3\xA8", "caff\xC3\xA8"},
      {"utf-8", "a\xE8z", "a?z"},
      // UTF-16: a mark of either order chooses the order; without one, big-endian.
      {"utf-16", B("\xFE\xFF\0o\0k", 6), "ok"},
      {"utf-16", B("\xFF\xFEo\0k\0", 6), "ok"},
      {"utf-16", B("\0o\0k", 4), "ok"},
      {"UCS-2", B("\xFF\xFEo\0k\0", 6), "ok"},
      // Windows' own name reads little-endian without a mark.
      {"unicode", B("o\0k\0", 4), "ok"},
      {"unicode", B("\xFE\xFF\0o\0k", 6), "ok"},
      {"utf-16le", B("o\0k\0", 4), "ok"},
      {"utf-16be", B("\0o\0k", 4), "ok"},
      // An order named keeps a mark as a character.
      {"utf-16le", B("\xFF\xFEo\0", 4), "\xEF\xBB\xBFo"},
      // A pair is one character; a lone surrogate and a byte cut short, one "?" each.
      {"utf-16be", B("\xD8\x3D\xDE\x00", 4), "\xF0\x9F\x98\x80"},
      {"utf-16be", B("\xD8\x3D\0a", 4), "?a"},
      {"utf-16be", B("\0a\0", 3), "a?"},
      {"utf-32", B("\0\0\xFE\xFF\0\0\0o", 8), "o"},
      {"utf-32", B("\xFF\xFE\0\0o\0\0\0", 8), "o"},
      {"utf-32", B("\0\0\0o", 4), "o"},
      {"UCS-4", B("\0\x11\0\0\0\0\0a", 8), "?a"},
      {"utf-32le", B("\x00\xD8\0\0a\0\0\0z", 9), "?a?"},
      // Code pages through the system's converter.
      {"ISO-8859-1", "caff\xE8", "caff\xC3\xA8"},
      {"latin1", "caff\xE8", "caff\xC3\xA8"},
      {"iso_8859-15", "\xA4", "\xE2\x82\xAC"},
      {"windows-1252", "\x80", "\xE2\x82\xAC"},
      {"CP1251", "\xC0", "\xD0\x90"},
      {"us-ascii", "caff\xE8", "caff?"},
      {"ibm850", "\x8A", "\xC3\xA8"},
      {"KOI8-R", "\xC1", "\xD0\xB0"},
      {"Shift_JIS", "\x82\xA0", "\xE3\x81\x82"},
      {"IBM037", "\xC1\xF2\xF0\xF0", "A200"},
      {"cp500", "\xC1", "A"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(CharsetToUtf8(c.bytes, c.charset, out)) << c.charset;
    EXPECT_EQ(out, c.text) << c.charset;
  }
}

// A name outside the table is unknown everywhere, whatever this system's
// converter would take: bare numbers, converter options, other spellings.
TEST(Charset, NamesOutsideTheTable) {
  for (const char* name : {"", "37", "1252", "no-such-set", "utf-8//IGNORE", "UTF-7", "ISO-8859-10",
                           "IBM1047", "IBM273", "ISO-2022-JP", "x-mac-roman", "utf 8"}) {
    std::string out = "unchanged";
    EXPECT_FALSE(CharsetToUtf8("A", name, out)) << name;
    EXPECT_EQ(out, "unchanged") << name;
  }
}

// Every name the table holds converts on this system: a code page the
// system's converter lacks would make one build read a reply as Latin-1.
TEST(Charset, EveryNameConvertsHere) {
  for (const std::string& name : CharsetNames()) {
    std::string out;
    EXPECT_TRUE(CharsetToUtf8("A", name, out)) << name;
  }
}

TEST(Charset, Latin1IsEveryByte) {
  EXPECT_EQ(Latin1ToUtf8(B("a\0\xE8\xFF", 4)), B("a\0\xC3\xA8\xC3\xBF", 6));
}

}  // namespace
}  // namespace corvale::http
