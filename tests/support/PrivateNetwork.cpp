#include "support/PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvale::test {

bool EnterPrivateNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  // A new namespace's loopback is down: connecting to it would say "Network
  // is unreachable" where a machine with nothing listening says "Connection
  // refused".
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = ioctl(s, SIOCSIFFLAGS, &request) == 0;
  }
  close(s);
  return up;
}

bool PrivateNetworkAvailable() {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) _exit(EnterPrivateNetwork() ? 0 : 1);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace corvale::test
