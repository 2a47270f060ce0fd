/*
 * Starts programs as child processes and collects their output. On top of that it builds a copy of
 * the built corvale in a temporary folder, which tests run and whose log they read. RunProgram
 * does the fork, redirection and exec, then reads both pipes until they close or the time-out
 * passes. RunThrough puts the words of $CORVALE_LAUNCHER in front of a program, which is what
 * turns a run into a Windows run. CorvaleInstall copies the program and writes Corvale.ini when
 * constructed; Run and Log then work on that folder.
 */
#include "support/RunCorvale.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/FindProgram.h"
#include "support/PrivateNetwork.h"

extern char** environ;

namespace corvale::test {
namespace {

// Both ends are opened with O_CLOEXEC, so the child's copies close at exec; dup2 onto 0, 1 and 2
// gives descriptors without that flag, and those are the only pipe ends the started program keeps.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void CloseEnd(int i) {
    if (fd[i] >= 0) close(fd[i]);
    fd[i] = -1;
  }
};

// The map lets a name in `extra` replace the inherited one; entries without '=' are dropped, and
// the result comes out sorted by name.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::size_t eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : extra) all[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : all) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const RunOptions& options, const std::string& argv0) {
  // Everything execve needs is built before fork, so the child only redirects and execs.
  std::vector<std::string> argvText{argv0.empty() ? path : argv0};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = MergedEnvironment(options.env);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  Pipe out, err;
  // With the reading end gone before the start, the child's writes to standard error fail with a
  // broken pipe, and only standard output is read below.
  if (options.stdErr == StdErr::kReaderGone) err.CloseEnd(0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out.fd[1], 1);
    if (options.stdErr == StdErr::kClosed)
      close(2);
    else
      dup2(err.fd[1], 2);
    // Distinct exit codes tell which setup step failed: 126 a folder that cannot be entered, 125
    // no private network, 127 an exec that did not happen.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.privateNetwork && !EnterPrivateNetwork()) _exit(125);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent must close its write ends, or reading would never see end of file after the child
  // exits.
  out.CloseEnd(1);
  err.CloseEnd(1);

  RunResult r;
  // The deadline counts from before fork, so start-up time is included in the time-out.
  auto deadline = start + std::chrono::milliseconds(options.timeoutMs);
  pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  // poll skips entries whose descriptor is negative, which is how a finished stream drops out;
  // `open` counts the streams still being read.
  int open = err.fd[0] >= 0 ? 2 : 1;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    // On time-out the child is killed and reading stops; waitpid below reaps it, and exitCode
    // becomes -1.
    if (left <= 0) {
      r.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    int n = poll(fds, 2, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.exitCode = WIFEXITED(status) && !r.timedOut ? WEXITSTATUS(status) : -1;
  return r;
}

namespace {

// Splits at '|' and skips empty pieces: "a||b|" gives {a, b}, and an unset or empty variable gives
// no words.
std::vector<std::string> LauncherWords() {
  std::vector<std::string> words;
  const char* launcher = getenv("CORVALE_LAUNCHER");
  std::string text = launcher ? launcher : "";
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

bool EndsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

}  // namespace

bool TestingWindowsBuild() { return !LauncherWords().empty(); }

std::string WinePrefix() {
  const std::vector<std::string> words = LauncherWords();
  return words.empty() ? std::string() : words.back();
}

// "/tmp/x" becomes "Z:\tmp\x".
std::string WindowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string ShownPath(const std::string& path) {
  return TestingWindowsBuild() ? WindowsPath(path) : path;
}

std::string WindowsTestProgram(const std::string& name) {
  const char* tools = std::getenv("CORVALE_WINDOWS_TOOLS");
  if (tools == nullptr || *tools == '\0')
    throw std::runtime_error("CORVALE_WINDOWS_TOOLS is not set");
  return std::string(tools) + "/" + name;
}

// The holder runs on its own thread while this one checks for the marker every 50 ms; if the throw
// happens, the std::async future is destroyed, which first waits for the holder's run to end.
std::future<RunResult> HoldFileWithoutSharing(const std::string& path, int seconds) {
  // The holder makes the marker once it has the file.
  const std::string marker = path + ".held";
  std::future<RunResult> holder = std::async(std::launch::async, [=] {
    return RunBuilt(WindowsTestProgram("corvale-holdfile.exe"),
                    {WindowsPath(path), WindowsPath(marker), std::to_string(seconds)});
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!FileExists(marker)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("corvale-holdfile.exe did not take " + path + " within 30 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return holder;
}

namespace {

// The first word becomes the program and the rest go before the path: words {w, run, P} with path
// p and args {x} run w with {run, P, p, x}.
RunResult RunThrough(std::vector<std::string> words, const std::string& path,
                     const std::vector<std::string>& args, const RunOptions& options) {
  if (words.empty()) return RunProgram(path, args, options);
  const std::string launcher = words.front();
  words.erase(words.begin());
  words.push_back(path);
  words.insert(words.end(), args.begin(), args.end());
  return RunProgram(launcher, words, options);
}

}  // namespace

RunResult RunBuilt(const std::string& path, const std::vector<std::string>& args,
                   const RunOptions& options) {
  return RunThrough(LauncherWords(), path, args, options);
}

std::string BuiltCorvale() {
  const char* bin = getenv("CORVALE_BIN");
  if (bin == nullptr || *bin == '\0') throw std::runtime_error("CORVALE_BIN is not set");
  return bin;
}

BuiltProgram BuiltProgram::UnderTest() { return {BuiltCorvale(), LauncherWords()}; }

// name_ reads program_ in its initializer, which works because program_ is declared before name_;
// dir_ is declared first, so the folder exists before bin_ is formed.
CorvaleInstall::CorvaleInstall(const std::string& ini, const std::string& name,
                               BuiltProgram program)
    : program_(std::move(program)),
      name_(program_.Windows() && !EndsWithExe(name) ? name + ".exe" : name) {
  bin_ = dir_ / name_;
  const std::filesystem::path built = program_.path;
  std::filesystem::copy_file(built, bin_);
  if (program_.Windows()) {
    // The DLLs beside the program, as the Windows package installs them.
    for (const auto& entry : std::filesystem::directory_iterator(built.parent_path()))
      if (entry.path().extension() == ".dll")
        std::filesystem::create_symlink(entry.path(), dir_ / entry.path().filename().string());
  }
  WriteIni(ini);
}

void CorvaleInstall::WriteIni(const std::string& ini) const {
  WriteFile(dir_ / "Corvale.ini", ini);
}

// Defaulting to the install folder makes the log land where Log() reads it.
RunResult CorvaleInstall::Run(const std::vector<std::string>& args, RunOptions options) const {
  if (options.cwd.empty()) options.cwd = Dir();
  return RunThrough(program_.launcher, bin_, args, options);
}

// Cuts the name at its last dot, but only if a dot appears from the second character on:
// "corvale.exe" gives corvale.log, "corvale" stays whole, ".x" is not cut.
std::string CorvaleInstall::Log() const {
  std::string logName = name_;
  std::size_t dot = logName.find('.', 1);
  if (dot != std::string::npos) logName.resize(logName.rfind('.'));
  return ReadFile(dir_ / (logName + ".log"));
}

std::vector<std::string> CorvaleInstall::LogMessages() const { return LogMessagesOf(Log()); }

// Text after the last CR LF counts as one more line; a final CR LF adds no empty message, because
// pos then equals the size.
std::vector<std::string> LogMessagesOf(const std::string& logText) {
  std::vector<std::string> messages;
  std::size_t pos = 0;
  while (pos < logText.size()) {
    std::size_t end = logText.find("\r\n", pos);
    if (end == std::string::npos) end = logText.size();
    std::string line = logText.substr(pos, end - pos);
    pos = end + 2;
    // "dd/mm/yyyy - time message": every message of a run starts with
    // "LeggiDb"; the time may hold blanks of its own ("2:05:09 PM").
    std::size_t timeStart = line.find(" - ");
    std::size_t msgStart =
        timeStart == std::string::npos ? std::string::npos : line.find(" LeggiDb", timeStart + 3);
    // Without " LeggiDb", the message starts after the first blank past " - ", which drops a time
    // without blanks; a line with no " - " is kept whole.
    if (msgStart == std::string::npos && timeStart != std::string::npos)
      msgStart = line.find(' ', timeStart + 3);
    messages.push_back(msgStart == std::string::npos ? line : line.substr(msgStart + 1));
  }
  return messages;
}

RunResult RunUnprivileged(const CorvaleInstall& install, const std::vector<std::string>& args,
                          RunOptions options, unsigned iniMode) {
  chmod((install.Dir() + "/Corvale.ini").c_str(), iniMode);
  if (geteuid() != 0) return install.Run(args, options);
  const std::string setpriv = FindProgram("setpriv");
  if (setpriv.empty())
    throw std::runtime_error("setpriv (util-linux) is needed to run as an unprivileged user");
  // The folder and copy are opened so user 65534 can enter the folder and run the copy, which is
  // started directly, without the launcher; the ini mode above is set whether or not the process
  // is root.
  chmod(install.Dir().c_str(), 0755);
  chmod(install.Bin().c_str(), 0755);
  std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                  install.Bin()};
  all.insert(all.end(), args.begin(), args.end());
  if (options.cwd.empty()) options.cwd = install.Dir();
  return RunProgram(setpriv, all, options);
}

}  // namespace corvale::test
