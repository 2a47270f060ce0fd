// The file error family from the system's own error codes (Windows).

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
    EInOutError e = InOutErrorFromCode(code, name);
    EXPECT_EQ(e.ErrorCode(), code) << code;
    EXPECT_EQ(e.Message(), message) << code;
    EXPECT_STREQ(e.ClassName(), "EInOutError");
  }
}

}  // namespace
}  // namespace corvale
