// Inputs found by fuzzing that once broke a promise of the run-time library,
// in code pages only the Linux converter (iconv) knows.

#include <gtest/gtest.h>

#include <string>

#include "rtl/CodePage.h"

namespace corvale {
namespace {

struct Decoding {
  std::string in;
  const char* codePage;
  std::string out;
};

// UCS-4 values beyond U+10FFFF must become "?" like any other unit that
// does not decode, the units after them still aligned.
TEST(FuzzRegression, ToUtf8NeverWritesUcs4ValuesBeyondUnicode) {
  const Decoding cases[] = {
      {std::string("\0\x11\0\0\0\0\0a", 8), "UCS-4", "?a"},
      {std::string("\0\0\x11\0a\0\0\0", 8), "UCS-4LE", "?a"},
  };
  for (const Decoding& c : cases) {
    std::string out;
    ASSERT_TRUE(ToUtf8(c.in, c.codePage, out)) << c.codePage;
    EXPECT_EQ(out, c.out) << c.codePage << " '" << c.in << "'";
  }
}

}  // namespace
}  // namespace corvale
