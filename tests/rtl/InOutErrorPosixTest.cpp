// The file error family from errno (Linux).

#include <gtest/gtest.h>

#include <cerrno>

#include "rtl/InOutErrorPosix.h"

namespace corvale {
namespace {

// The path appears only in the code 3 message.
TEST(InOutErrorFromErrno, MapsErrnoToTheFileErrorFamily) {
  const std::string name = "/srv/negozio/corvale.log";
  struct Case {
    int err;
    bool missingFolder;
    int code;
    std::string message;
  };
  // ENOENT gives code 2 unless the missing part is a folder, and then gives 3 with the file name;
  // errno values outside the family's codes keep their own number as both code and message.
  const Case cases[] = {
      {ENOENT, false, 2, "The specified file was not found"},
      {ENOENT, true, 3, "Invalid file name - " + name},
      {ENOTDIR, false, 3, "Invalid file name - " + name},
      {ENAMETOOLONG, false, 3, "Invalid file name - " + name},
      {EMFILE, false, 4, "Too many open files"},
      {ENFILE, false, 4, "Too many open files"},
      {EACCES, false, 5, "File access denied"},
      {EPERM, false, 5, "File access denied"},
      {EROFS, false, 5, "File access denied"},
      {EISDIR, false, 5, "File access denied"},
      {ENOSPC, false, ENOSPC, "I/O error " + std::to_string(ENOSPC)},
      {EIO, false, EIO, "I/O error " + std::to_string(EIO)},
  };
  for (const Case& c : cases) {
    EInOutError e = InOutErrorFromErrno(c.err, name, c.missingFolder);
    EXPECT_EQ(e.ErrorCode(), c.code) << "errno " << c.err;
    EXPECT_EQ(e.Message(), c.message) << "errno " << c.err;
    // Whatever the errno, the class name is the family's.
    EXPECT_STREQ(e.ClassName(), "EInOutError");
  }
}

}  // namespace
}  // namespace corvale
