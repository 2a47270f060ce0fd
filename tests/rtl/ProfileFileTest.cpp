/*
 * Checks the settings-file reader three ways. First, a table of file texts is read straight
 * through ReadStringFrom with a section, key, default and code page. Second, files on disk are
 * read through a ProfileFile. Third, random bytes are read, where the only rule is that the result
 * is the default or valid UTF-8 of at most 2047 UTF-16 units.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "rtl/CodePage.h"
#include "rtl/ProfileFile.h"
#include "rtl/Utf8.h"
#include "support/TempDir.h"

namespace corvale {
namespace {

using test::TempDir;
using test::WriteFile;

// A value no case stores, so getting it back means nothing was found; compare the
// present-but-empty case, which gives an empty string.
const std::string kDef = "<default>";

// `text` in UTF-16 with its byte-order mark, as Windows editors save it.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Each unit is split into its two bytes in the order the mark announces: u'A' gives 00 41
  // big-endian and 41 00 little-endian, and a character beyond the basic plane is already two
  // units here.
  for (char16_t u : text) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

// Valid means that ToUtf8, reading the text as UTF-8, reports success and gives back the very same
// bytes.
bool IsValidUtf8(std::string_view s) {
  std::string back;
  return ToUtf8(s, "UTF-8", back) && back == s;
}

struct Case {
  const char* what;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;
  // Used only when the file has no byte-order mark: the UTF-8 mark case reads UTF-8 although
  // ISO-8859-1 is given.
  const char* codePage = "UTF-8";
};

TEST(ProfileFile, FollowsTheWindowsProfileRules) {
  // x3000 is 3000 one-byte characters and e3000 is 3000 two-byte ones, so the 2047 cut keeps 2047
  // bytes of the first and 4094 of the second.
  const std::string x3000(3000, 'x');
  std::string e3000;
  for (int i = 0; i < 3000; ++i) e3000 += "\xC3\xA8";  // è
  // In the pair case, 2046 x's plus a character of two UTF-16 units would make 2048, so the whole
  // character is dropped; the NUL case passes length 12 so the string keeps its embedded NUL.
  const Case cases[] = {
      {"plain", "[S]\r\nA=1\r\n", "S", "A", "1"},
      {"missing section", "[T]\r\nA=1\r\n", "S", "A", kDef},
      {"missing key", "[S]\r\nB=1\r\n", "S", "A", kDef},
      {"empty file", "", "S", "A", kDef},
      {"present but empty", "[S]\r\nA=\r\n", "S", "A", ""},
      {"present but blank", "[S]\r\nA=   \t\r\n", "S", "A", ""},
      {"names without case", "[CONFIGURAZIONE]\nurl=u\n", "Configurazione", "Url", "u"},
      {"blanks around names and value", "  [ S ]  \n\t A \t=  a b  \n", "S", "A", "a b"},
      {"blanks around the asked names", "[S]\nA=1\n", " S ", " A ", "1"},
      {"LF only", "[S]\nA=1\nB=2", "S", "B", "2"},
      {"CR only", "[S]\rA=1\rB=2\r", "S", "B", "2"},
      {"value holding =", "[S]\nA=b=c\n", "S", "A", "b=c"},
      {"double quotes dropped", "[S]\nA=\" x \"\n", "S", "A", " x "},
      {"single quotes dropped", "[S]\nA='x'\n", "S", "A", "x"},
      {"empty quotes", "[S]\nA=\"\"\n", "S", "A", ""},
      {"unmatched quotes kept", "[S]\nA=\"x'\n", "S", "A", "\"x'"},
      {"opening quote only", "[S]\nA=\"x\n", "S", "A", "\"x"},
      {"lone quote", "[S]\nA=\"\n", "S", "A", "\""},
      {"inner quotes kept", "[S]\nA=a\"b\"\n", "S", "A", "a\"b\""},
      {"first duplicate key wins", "[S]\nA=1\na=2\n", "S", "A", "1"},
      {"first duplicate section wins", "[S]\nA=1\n[T]\nB=0\n[s]\nA=2\nB=3\n", "S", "A", "1"},
      {"later duplicate section unread", "[S]\nA=1\n[T]\n[S]\nB=3\n", "S", "B", kDef},
      {"key of another section", "[T]\nA=1\n[S]\nB=2\n", "S", "A", kDef},
      {"key before any section", "A=1\n[S]\nB=2\n", "S", "A", kDef},
      {"comment line", "[S]\n;A=1\nA=2\n", "S", "A", "2"},
      {"line without =", "[S]\nA\nA=5\n", "S", "A", "5"},
      {"header without ] ends the section", "[S]\n[T\nA=1\n", "S", "A", kDef},
      {"header without ] named by the rest", "[S]\nA=0\n[ T \nA=1\n", "T", "A", "1"},
      {"name ends at the first ]", "[S]x]\nA=1\n", "S", "A", "1"},
      {"nothing after the first ] is the name", "[S]x]\nA=1\n", "S]x", "A", kDef},
      {"text after header", "[S] ; shop settings\nA=1\n", "S", "A", "1"},
      {"NUL ends the value", std::string("[S]\nA=ab\0cd\n", 12), "S", "A", "ab"},
      {"Ctrl-Z at the end", "[S]\nA=1\x1a", "S", "A", "1"},
      {"cut at 2047", "[S]\nA=" + x3000, "S", "A", x3000.substr(0, 2047)},
      {"cut counts characters", "[S]\nA=" + e3000, "S", "A", e3000.substr(0, 2 * 2047)},
      {"pair not cut in two", "[S]\nA=" + std::string(2046, 'x') + "\xF0\x9F\x98\x80", "S", "A",
       std::string(2046, 'x')},
      {"quotes dropped before the cut", "[S]\nA=\"" + x3000 + "\"", "S", "A",
       x3000.substr(0, 2047)},
      {"locale code page", "[S]\nA=citt\xE0\n", "S", "A", "citt\xC3\xA0", "ISO-8859-1"},
      {"bad byte in UTF-8", "[S]\nA=a\xFFz\n", "S", "A", "a?z"},
      {"unknown code page as Latin-1", "[S]\nA=\xE0\n", "S", "A", "\xC3\xA0", "NO-SUCH-CODE"},
      {"UTF-8 mark", "\xEF\xBB\xBF[S]\nA=citt\xC3\xA0\n", "S", "A", "citt\xC3\xA0", "ISO-8859-1"},
      {"UTF-16LE mark", Utf16(u"[S]\r\nA=citt\u00E0 \u20AC\r\n", false), "S", "A",
       "citt\xC3\xA0 \xE2\x82\xAC", "ISO-8859-1"},
      {"UTF-16BE mark", Utf16(u"[S]\r\nA= \"\U0001F600\" \r\n", true), "S", "A", "\xF0\x9F\x98\x80",
       "ISO-8859-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileFile::ReadStringFrom(c.file, c.section, c.key, kDef, c.codePage), c.expected)
        << c.what;
  }
}

TEST(ProfileFile, ReadsTheFileOrGivesTheDefault) {
  TempDir dir;
  WriteFile(dir / "Corvale.ini", "[Configurazione]\r\nIp=10.0.0.5\r\n");
  EXPECT_EQ(ProfileFile(dir / "Corvale.ini").ReadString("Configurazione", "Ip", kDef), "10.0.0.5");
  // A missing file and a folder both give the default instead of failing.
  EXPECT_EQ(ProfileFile(dir / "none.ini").ReadString("Configurazione", "Ip", kDef), kDef);
  EXPECT_EQ(ProfileFile(dir.Path()).ReadString("Configurazione", "Ip", kDef), kDef) << "a folder";
}

// Whatever the bytes, the reader returns the default or valid UTF-8 of at
// most 2047 characters, and does not crash.
TEST(ProfileFile, GarbageGivesValidTextOrTheDefault) {
  // A fixed seed repeats the same inputs on every run, so a failing round number can be run again.
  std::mt19937 rng(20150603);
  // Syntax characters, blanks, a NUL, the three byte-order marks and broken multi-byte sequences,
  // mixed at random.
  const std::string pieces[] = {"[",        "]",        "=",
                                "\r",       "\n",       ";",
                                "\"",       "'",        " ",
                                "a",        "A",        std::string(1, '\0'),
                                "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF",
                                "\xC3",     "\xA0",     "\xF0\x9F",
                                "\x1a",     "[a]\n",    "a="};
  const char* codePages[] = {"UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", "SHIFT_JIS"};
  for (int round = 0; round < 4000; ++round) {
    std::string bytes;
    // From 0 to 199 pieces, about a third of them single random bytes.
    std::size_t parts = rng() % 200;
    for (std::size_t i = 0; i < parts; ++i) {
      if (rng() % 3 == 0)
        bytes += static_cast<char>(rng() % 256);
      else
        bytes += pieces[rng() % std::size(pieces)];
    }
    // Every hundredth round adds a 5000-byte value for key a, which forces the 2047 cut.
    if (round % 100 == 0) bytes += "a=" + std::string(5000, static_cast<char>(rng() % 256));
    std::string v = ProfileFile::ReadStringFrom(bytes, "a", "a", kDef, codePages[round % 4]);
    if (v == kDef) continue;
    EXPECT_TRUE(IsValidUtf8(v)) << "round " << round;
    EXPECT_LE(Utf16Length(v), 2047u) << "round " << round;
  }
}

}  // namespace
}  // namespace corvale
