#pragma once
// The service's listening socket.

#include <optional>
#include <string>

#include "rtl/FileDescriptorPosix.h"

namespace corvale::stockservice {

class Listener final {
 public:
  // Listens on IPv4 `address`:`port` (port 0: the kernel chooses). Throws
  // std::runtime_error naming the address when it cannot.
  Listener(const std::string& address, int port);

  // The port listened on, the chosen one when 0 was asked for.
  int Port() const { return port_; }

  // The next client's connection; nothing once `stopFd` is readable.
  std::optional<FileDescriptor> Accept(int stopFd);

 private:
  FileDescriptor fd_;
  int port_ = 0;
};

}  // namespace corvale::stockservice
