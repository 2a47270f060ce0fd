#pragma once
// The built stand-in stock service run as a background process on a port the
// kernel chooses, its standard output and error kept in files.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvale::test {

// The built service (its path is compiled in).
std::string BuiltStockService();

class ServiceProcess {
 public:
  // Starts the service with "--listen 127.0.0.1:0 --port-file …" and `args`,
  // and waits until it listens. Throws std::runtime_error when it does not.
  explicit ServiceProcess(const std::vector<std::string>& args = {});
  // Ends the service (SIGKILL) if Stop was not called.
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `target`.
  std::string Url(const std::string& target) const;
  std::string Out() const { return ReadFile(dir_ / "out"); }
  std::string Err() const { return ReadFile(dir_ / "err"); }

  // Sends `signal` and waits for the end: the exit status, or -1 when the
  // service did not end by itself within 10 seconds (it is then killed) or
  // died of a signal.
  int Stop(int signal);

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace corvale::test
