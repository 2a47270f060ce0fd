// The file error family's texts, the same on every system.

#include <gtest/gtest.h>

#include <string>

#include "rtl/InOutError.h"

namespace corvale {
namespace {

TEST(InOutErrorFromCode, KeepsTheCodeWithTheFamilysMessages) {
  const std::string name = "C:\\Negozio\\corvale.log";
  const std::pair<int, std::string> cases[] = {
      {2, "The specified file was not found"},
      {3, "Invalid file name - " + name},
      {4, "Too many open files"},
      {5, "File access denied"},
      {32, "I/O error 32"},    // another program holds the file
      {33, "I/O error 33"},    // another program locked a part of it
      {112, "I/O error 112"},  // the disk is full
      {1, "I/O error 1"},
  };
  for (const auto& [code, message] : cases) {
    EInOutError e = InOutErrorFromCode(code, name, "the system's words");
    EXPECT_EQ(e.ErrorCode(), code) << code;
    EXPECT_EQ(e.Message(), message) << code;
    EXPECT_STREQ(e.ClassName(), "EInOutError");
  }
}

// Standard error shows the frozen text first, then where and why; a text
// that names the file already does not name it twice.
TEST(InOutErrorShown, AddsTheFileAndTheSystemsWords) {
  const std::string name = "/negozio/corvale.log";
  const struct {
    EInOutError error;
    std::string shown;
  } cases[] = {
      {InOutErrorFromCode(5, name, "Permission denied"),
       "File access denied. /negozio/corvale.log: Permission denied"},
      {UnnamedInOutError(28, name, "No space left on device"),
       "I/O error 28. /negozio/corvale.log: No space left on device"},
      {InOutErrorFromCode(3, name, "No such file or directory"),
       "Invalid file name - /negozio/corvale.log: No such file or directory"},
      {InOutErrorFromCode(5, "", ""), "File access denied"},
      {InOutErrorFromCode(5, "", "Access is denied."), "File access denied. Access is denied."},
  };
  for (const auto& c : cases) EXPECT_EQ(InOutErrorShown(c.error), c.shown);
}

// A code the family has no text for keeps its number, also one that the
// family's named codes share (Linux's EIO is 5).
TEST(UnnamedInOutError, IsTheBareCode) {
  for (int code : {1, 2, 5, 28, 112}) {
    EInOutError e = UnnamedInOutError(code, "", "");
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(e.Message(), "I/O error " + std::to_string(code));
  }
}

}  // namespace
}  // namespace corvale
