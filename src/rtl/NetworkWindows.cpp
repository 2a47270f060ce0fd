// No <windows.h> of its own: <winsock2.h> includes it in the way Winsock 2
// needs, without the old Winsock 1 declarations.
#include <winsock2.h>

#include <string>

#include "rtl/Network.h"

namespace corvale {
namespace {

// Owns the process's use of Winsock: started before the first socket or
// look-up, cleaned up when the program ends.
class WinsockUse final {
 public:
  WinsockUse() {
    WSADATA data{};
    error_ = WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUse() {
    if (error_ == 0) WSACleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  int Error() const { return error_; }

 private:
  int error_ = 0;
};

}  // namespace

int StartNetwork() {
  // Function-local, so that it starts on first use, once, also when threads
  // race to it, and is cleaned up at exit after everything that used it.
  static const WinsockUse winsock;
  return winsock.Error();
}

}  // namespace corvale
