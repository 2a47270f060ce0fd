// Inputs found by fuzzing that once broke a promise of the run-time library.

#include <gtest/gtest.h>

#include <string>

#include "rtl/CodePage.h"
#include "rtl/ProfileFile.h"

namespace corvale {
namespace {

struct Decoding {
  std::string in;
  const char* codePage;
  std::string out;
};

// The system converter takes code points beyond U+10FFFF (old four- to
// six-byte forms, and UCS-4 values) and writes them back out as they came,
// which is not UTF-8; each such unit must become "?" like any other that
// does not decode.
TEST(FuzzRegression, ToUtf8NeverWritesCodePointsBeyondUnicode) {
  const Decoding cases[] = {
      {"a\xF4\x90\x80\x80z", "UTF-8", "a????z"},
      {"\xF5\x80\x80\x80", "UTF-8", "????"},
      {"\xF7\xBF\xBF\xBF", "UTF-8", "????"},
      {"\xFC\x84\x80\x80\x80\x80", "UTF-8", "??????"},
      {"the\xFA\x83\x83\x83\x83}", "UTF-8", "the?????}"},
  };
  for (const Decoding& c : cases) {
    std::string out;
    ASSERT_TRUE(ToUtf8(c.in, c.codePage, out)) << c.codePage;
    EXPECT_EQ(out, c.out) << c.codePage << " '" << c.in << "'";
  }
}

TEST(FuzzRegression, ProfileValueIsAlwaysUtf8) {
  const Decoding cases[] = {
      {"\xEF\xBB\xBF[S]\nk=a\xF5\x80\x80\x80z\n", "CP1252", "a????z"},
      {"[S]\nk=\xF4\x90\x80\x80\n", "UTF-8", "????"},
  };
  for (const Decoding& c : cases)
    EXPECT_EQ(ProfileFile::ReadStringFrom(c.in, "S", "k", "def", c.codePage), c.out) << c.in;
}

}  // namespace
}  // namespace corvale
