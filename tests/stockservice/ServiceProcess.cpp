/*
 * Runs the built service as a child process for tests. The constructor forks, sends the child's
 * output to files, runs the binary and waits for its port file. Stop, or else the destructor, ends
 * the child, and a pid_ of -1 means nothing is left to end.
 */
#include "ServiceProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace corvale::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

// True once `pid` has ended (its wait status in `status`), false when it is
// still running after `patience`.
bool WaitForEnd(pid_t pid, std::chrono::milliseconds patience, int& status) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // An error other than an interrupted call, such as no such child, counts as ended rather than
    // as still running.
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::string BuiltStockService() { return CORVALE_STOCKSERVICE_BIN; }

ServiceProcess::ServiceProcess(const std::vector<std::string>& args) {
  // Port 0 lets the kernel choose, and the port file is how the chosen port comes back.
  std::vector<std::string> text{BuiltStockService(), "--listen", "127.0.0.1:0", "--port-file",
                                dir_ / "port"};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = dir_ / "out", err = dir_ / "err";

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 126 for a failed redirect and 127 for a failed exec keep the two apart in the exit
    // status.
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = Clock::now() + kPatience;
  while (!FileExists(dir_ / "port")) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // This child is already reaped, so it must not be signalled or waited for again.
      pid_ = -1;
      throw std::runtime_error("the service ended at start: " + Err());
    }
    if (Clock::now() >= deadline) throw std::runtime_error("the service did not start listening");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  port_ = std::stoi(ReadFile(dir_ / "port"));
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::string ServiceProcess::Url(const std::string& target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + target;
}

int ServiceProcess::Stop(int signal) {
  int status = 0;
  kill(pid_, signal);
  const bool ended = WaitForEnd(pid_, kPatience, status);
  if (!ended) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  // The child is reaped on both paths, so the destructor has nothing left to end.
  pid_ = -1;
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace corvale::test
