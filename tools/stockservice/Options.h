#pragma once
// The command line of the stand-in stock service.

#include <stdexcept>
#include <string>
#include <vector>

namespace corvale::stockservice {

// A command line the service cannot run with; the message says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServiceOptions {
  std::string address = "127.0.0.1";  // IPv4 address to listen on ("localhost" is 127.0.0.1)
  int port = -1;                      // 0: the kernel chooses; always given
  // How many posts, counted from the first, get the failure answer before
  // the service confirms: 0 none (the default), -1 every post (the default
  // when only --status is given).
  int failFirst = 0;
  int failStatus = 500;                        // status of the failure answer, 300 to 599
  std::string reply = R"({"reqCode":"200"})";  // body of the confirming answer
  std::string portFile;                        // empty: the port is only printed
  std::string certFile;     // PEM certificate (with its chain) for TLS; empty: plain HTTP
  std::string keyFile;      // its key; given together with certFile
  int timeoutSeconds = 10;  // longest wait for one client's request, and for its answer to go out
  bool help = false;
};

extern const char kUsage[];

// Reads `args` (without the program name). Options take their value as the
// next argument or after "=". Throws UsageError.
ServiceOptions ParseOptions(const std::vector<std::string>& args);

}  // namespace corvale::stockservice
