// corvale.exe never loads a DLL from the current folder or from a PATH
// folder, where anyone may have put one: a vcruntime140.dll planted in both
// is never loaded, whether the Visual C++ run-time is installed or not.
// Without it, the run ends with a message that names what to install.
// Wine's own record of every DLL it loads (WINEDEBUG=+loaddll) shows which
// files were loaded; the planted DLL leaves a mark when it is started.

#include <gtest/gtest.h>

#include <filesystem>

#include "ShopFixture.h"

namespace corvale::test {
namespace {

// The Wine prefix's own Visual C++ run-time, moved aside while the object
// lives: the machine of a shop without it. Back in place when it goes, also
// after an earlier run that was cut short.
class RunTimeMovedAside {
 public:
  RunTimeMovedAside()
      : dll_(WinePrefix() + "/drive_c/windows/system32/vcruntime140.dll"), aside_(dll_ + ".aside") {
    Restore();
    std::filesystem::rename(dll_, aside_);
  }
  ~RunTimeMovedAside() { Restore(); }
  RunTimeMovedAside(const RunTimeMovedAside&) = delete;
  RunTimeMovedAside& operator=(const RunTimeMovedAside&) = delete;

 private:
  void Restore() const {
    if (FileExists(aside_)) std::filesystem::rename(aside_, dll_);
  }
  std::string dll_;
  std::string aside_;
};

class WindowsDllTest : public ShopTest {
 protected:
  WindowsDllTest() {
    for (const TempDir* dir : {&current_, &onPath_})
      std::filesystem::copy_file(WindowsTestProgram("planted/vcruntime140.dll"),
                                 *dir / "vcruntime140.dll");
  }

  // Runs `movement` in the folder with the planted DLL, the other one on
  // PATH; `overrides` for WINEDLLOVERRIDES ("" for Wine's default).
  RunResult RunAmidPlantedDlls(const std::string& movement, const std::string& overrides) const {
    RunOptions options;
    options.cwd = current_.Path();
    options.env = {{"WINEPATH", WindowsPath(onPath_.Path())}, {"WINEDEBUG", "+loaddll"}};
    if (!overrides.empty()) options.env["WINEDLLOVERRIDES"] = overrides;
    return install_.Run({movement}, options);
  }

  // Neither planted DLL was loaded, nor started.
  void ExpectNeverLoaded(const RunResult& r) const {
    for (const TempDir* dir : {&current_, &onPath_}) {
      // Wine writes the loaded file's Windows name, its backslashes doubled:
      // the folder's own name is enough to find it.
      const std::string folder = std::filesystem::path(dir->Path()).filename().string();
      EXPECT_EQ(r.err.find(folder), std::string::npos) << r.err;
      EXPECT_FALSE(FileExists(*dir / "vcruntime140.dll.loaded")) << dir->Path();
    }
  }

  std::string LogInCurrentFolder() const { return ReadFile(current_ / "corvale.log"); }

  TempDir current_;
  TempDir onPath_;
};

TEST_F(WindowsDllTest, WithoutTheRunTimeThePlantedDllIsNotLoadedAndTheRunSaysWhatToInstall) {
  const RunTimeMovedAside missing;
  const RunResult r = RunAmidPlantedDlls("N1~ABCDEFGHIJ04~3", "vcruntime140=n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string message =
      "libpq.dll needs the Microsoft Visual C++ 2015-2022 Redistributable (x64), which is not "
      "installed";
  EXPECT_NE(r.err.find("corvale: " + message), std::string::npos) << r.err;
  const Lines log = LogMessagesOf(LogInCurrentFolder());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().rfind("LeggiDb - Errore - " + message, 0), 0u) << log.back();
  ExpectNeverLoaded(r);
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

TEST_F(WindowsDllTest, WithTheRunTimeThePlantedDllIsNotLoadedAndTheMovementIsRecorded) {
  const RunResult r = RunAmidPlantedDlls("N1~ABCDEFGHIJ04~3", "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LogMessagesOf(LogInCurrentFolder()).back(), kNoUrl);
  ExpectNeverLoaded(r);
  EXPECT_EQ(Disponibile(), (Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|3", kN2Row}));
}

}  // namespace
}  // namespace corvale::test
