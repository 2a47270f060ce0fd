// The run-time library's rule that cuts a Windows command line into
// arguments (program name first).

#include <gtest/gtest.h>

#include "rtl/CommandLine.h"

namespace corvale {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, Cases) {
  struct Case {
    std::string line;
    Args args;
  } cases[] = {
      {"corvale N1~ABCDEFGHIJ04~3~", {"corvale", "N1~ABCDEFGHIJ04~3~"}},
      {"corvale", {"corvale"}},
      {"corvale   ", {"corvale"}},
      {"", {}},
      // Quotes keep blanks inside, and are dropped; blanks inside stay.
      {"corvale \"  N1 ~X~3  \" later", {"corvale", "  N1 ~X~3  ", "later"}},
      {"corvale a\"b c\"d", {"corvale", "ab cd"}},
      // Blanks outside quotes split the movement.
      {"corvale N1~A BC~3", {"corvale", "N1~A", "BC~3"}},
      // An empty quoted pair before an argument never forms one.
      {"corvale \"\" N1~X~3", {"corvale", "N1~X~3"}},
      {"corvale \"\"\"\" \"\"   N1~X~3", {"corvale", "N1~X~3"}},
      {"corvale \"\"", {"corvale"}},
      // ... but inside an argument it is just two dropped quotes.
      {"corvale N1\"\"~X", {"corvale", "N1~X"}},
      // A program path with a blank and no quotes counts as two arguments.
      {"C:\\Programmi\\Shop Corvale\\corvale.exe N1~X~3",
       {"C:\\Programmi\\Shop", "Corvale\\corvale.exe", "N1~X~3"}},
      {"\"C:\\Programmi\\Shop Corvale\\corvale.exe\" N1~X~3",
       {"C:\\Programmi\\Shop Corvale\\corvale.exe", "N1~X~3"}},
      // Every character of code 1 to 32 separates; backslashes are plain.
      {"corvale\tN1~X~3\x01y\r\nz", {"corvale", "N1~X~3", "y", "z"}},
      {"corvale a\\\"b c\\\"", {"corvale", "a\\b c\\"}},
      // A quoted stretch runs to the end of the line when not closed.
      {"corvale \"N1~X~3 and more", {"corvale", "N1~X~3 and more"}},
      {"corvale \"", {"corvale", ""}},
      // Text beyond a NUL is not part of the line.
      {std::string("corvale N1\0~X", 13), {"corvale", "N1"}},
      // Non-ASCII characters are ordinary ones.
      {"corvale Citt\xC3\xA0~X~1", {"corvale", "Citt\xC3\xA0~X~1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

// Options as each system's programs take them; anything else is a movement.
TEST(CommandLine, OptionsByEachSystemsHabits) {
  struct Case {
    const char* argument;
    const char* onLinux;
    const char* onWindows;
  } cases[] = {
      {"--help", "--help", "--help"},
      {"-h", "--help", "--help"},
      {"--check", "--check", "--check"},
      {"--version", "--version", "--version"},
      {"/?", "", "--help"},
      {"/help", "", "--help"},
      {"/H", "", "--help"},
      {"/check", "", "--check"},
      {"--Check", "", "--check"},
      {"/VERSION", "", "--version"},
      {"-check", "", ""},
      {"--checks", "", ""},
      {"N1~ABCDEFGHIJ04~3", "", ""},
      {"/", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OptionNamed(c.argument, false), c.onLinux) << c.argument;
    EXPECT_EQ(OptionNamed(c.argument, true), c.onWindows) << c.argument;
  }
}

}  // namespace
}  // namespace corvale
