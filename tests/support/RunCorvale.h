#pragma once
// Running programs as processes: the built corvale, copied into a folder of
// its own with a Corvale.ini beside it, exactly as a shop installs it.

#include <future>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvale::test {

struct RunResult {
  int exitCode = -1;  // -1 when killed by a signal or by the time-out
  bool timedOut = false;
  std::string out;
  std::string err;
  double seconds = 0;
};

// What the started program gets as standard error.
enum class StdErr {
  kCaptured,    // a pipe read into RunResult::err
  kReaderGone,  // a pipe whose reading end is closed before the start
  kClosed,      // no descriptor 2 at all
};

struct RunOptions {
  std::string cwd;  // empty: the caller's
  StdErr stdErr = StdErr::kCaptured;
  std::map<std::string, std::string> env;  // added to (or replacing in) the environment
  int timeoutMs = 120000;                  // killed after this long
  // In a network of its own (support/PrivateNetwork.h): loopback only, with
  // nothing listening. The run fails with exit code 125 where that cannot be
  // had; ask PrivateNetworkAvailable() first.
  bool privateNetwork = false;
};

// Runs `path` with `args` (argv[0] is `argv0`, or `path` when empty).
RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const RunOptions& options = {}, const std::string& argv0 = "");

// The built program (from $CORVALE_BIN): the Linux corvale, or corvale.exe
// of the Windows build.
std::string BuiltCorvale();

// True when the program under test is the Windows build, started through
// the launcher in $CORVALE_LAUNCHER (its words separated by "|", for
// example "scripts/wineprefix|run|<prefix>"): the program's path and
// arguments follow the launcher's words.
bool TestingWindowsBuild();

// The Wine prefix the launcher runs the Windows build in (its last word);
// "" when the program under test is the Linux build.
std::string WinePrefix();

// A Linux path as the Windows program sees it: on drive Z:, Wine's root.
std::string WindowsPath(const std::string& path);

// A path as the program under test names it in its messages: WindowsPath
// for the Windows build, `path` itself otherwise.
std::string ShownPath(const std::string& path);

// A Windows program of the test build (in $CORVALE_WINDOWS_TOOLS).
std::string WindowsTestProgram(const std::string& name);

// Another Windows program (corvale-holdfile.exe) holding the file at `path`
// (a Linux path; made when missing) open without sharing it, for `seconds`.
// Returns once the file is held; throws std::runtime_error when that does not
// happen within 30 seconds. The future gives the holder's run.
std::future<RunResult> HoldFileWithoutSharing(const std::string& path, int seconds);

// Runs the program under test at `path` as RunProgram does, through the
// launcher when there is one.
RunResult RunBuilt(const std::string& path, const std::vector<std::string>& args,
                   const RunOptions& options = {});

// A built corvale and how it is started: directly, or through the launcher
// words that run corvale.exe under Wine.
struct BuiltProgram {
  std::string path;
  std::vector<std::string> launcher;  // empty: started directly
  bool Windows() const { return !launcher.empty(); }

  // The program under test: $CORVALE_BIN, through $CORVALE_LAUNCHER.
  static BuiltProgram UnderTest();
};

// A copy of the built program in a temporary folder, with `ini` written as
// Corvale.ini beside it (and, for the Windows build, the DLLs it loads).
// Runs have that folder as current directory unless told otherwise, so the
// run log is Dir()/corvale.log. `name` is the program file's name; the
// Windows build's gets ".exe" appended unless it already ends in ".exe"
// (any letter case).
class CorvaleInstall {
 public:
  explicit CorvaleInstall(const std::string& ini, const std::string& name = "corvale",
                          BuiltProgram program = BuiltProgram::UnderTest());
  const std::string& Dir() const { return dir_.Path(); }
  const std::string& Bin() const { return bin_; }
  void WriteIni(const std::string& ini) const;
  RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) const;
  // The run log in the install folder ("" when there is none yet).
  std::string Log() const;
  // The messages of the run log, one per line, without date, time and CR LF.
  std::vector<std::string> LogMessages() const;

 private:
  TempDir dir_;
  BuiltProgram program_;
  std::string name_;
  std::string bin_;
};

// Runs the installed program as the unprivileged user nobody when the tests
// run as root, whom file rights do not stop (as itself otherwise); the install
// folder and the program are opened to that user for it, Corvale.ini gets
// `iniMode`. Linux builds only.
RunResult RunUnprivileged(const CorvaleInstall& install, const std::vector<std::string>& args,
                          RunOptions options, unsigned iniMode = 0644);

// The messages of run-log text: each line cut after "dd?mm?yyyy - time " and its CR LF.
std::vector<std::string> LogMessagesOf(const std::string& logText);

}  // namespace corvale::test
