// The settings-file reader and what Windows may have under a settings file's
// name: a file another program holds open, a pipe, a device.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <string>

#include "rtl/ProfileFile.h"
#include "rtl/WideTextWindows.h"
#include "support/TempDir.h"

namespace corvale {
namespace {

using test::TempDir;
using test::WriteFile;

const std::string kDef = "<default>";

std::string ReadIp(const std::string& path) {
  return ProfileFile(path).ReadString("Configurazione", "Ip", kDef);
}

// Another program's handle on the settings file, with its sharing mode.
class Holder {
 public:
  Holder(const std::string& path, DWORD access, DWORD share)
      : handle_(CreateFileW(WideFromUtf8(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Holder() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool Holds() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// An editor or an installer that keeps the file open for writing does not
// hide it; only a program that shares it with nobody does.
TEST(ProfileFile, FileHeldByAnotherProgram) {
  struct Case {
    const char* what;
    DWORD access;
    DWORD share;
    std::string expected;
  } cases[] = {
      {"read, shared for reading", GENERIC_READ, FILE_SHARE_READ, "10.0.0.5"},
      {"written, shared for reading", GENERIC_WRITE, FILE_SHARE_READ, "10.0.0.5"},
      {"written, shared for everything", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, "10.0.0.5"},
      {"deleted on close", DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
       "10.0.0.5"},
      {"shared with nobody", GENERIC_READ, 0, kDef},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string ini = dir / "Corvale.ini";
    WriteFile(ini, "[Configurazione]\r\nIp=10.0.0.5\r\n");
    Holder holder(ini, c.access, c.share);
    ASSERT_TRUE(holder.Holds()) << c.what << ": " << GetLastError();
    EXPECT_EQ(ReadIp(ini), c.expected) << c.what;
  }
}

// A pipe whose writer never writes would block a plain read for ever: the
// reader gives the default at once.
TEST(ProfileFile, PipeGivesTheDefault) {
  const std::string name =
      "\\\\.\\pipe\\corvale-test-" + std::to_string(GetCurrentProcessId()) + "-Corvale.ini";
  HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                   1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  auto read = std::async(std::launch::async, [&] { return ReadIp(name); });
  const bool done = read.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // Closing the pipe ends a read that was left waiting, so the test ends either way.
  CloseHandle(server);
  EXPECT_TRUE(done) << "the reader waited on the pipe";
  EXPECT_EQ(read.get(), kDef);
}

TEST(ProfileFile, DeviceGivesTheDefault) {
  for (const char* device : {"NUL", "\\\\.\\NUL"}) EXPECT_EQ(ReadIp(device), kDef) << device;
}

}  // namespace
}  // namespace corvale
