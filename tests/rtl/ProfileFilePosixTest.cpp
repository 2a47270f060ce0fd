// The settings-file reader and what Linux may have under a settings file's name.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "rtl/ProfileFile.h"
#include "support/TempDir.h"

namespace corvale {
namespace {

TEST(ProfileFile, FifoGivesTheDefault) {
  test::TempDir dir;
  // A FIFO nobody writes to would block a plain open for ever.
  ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  EXPECT_EQ(ProfileFile(dir / "fifo.ini").ReadString("Configurazione", "Ip", "<default>"),
            "<default>");
}

}  // namespace
}  // namespace corvale
