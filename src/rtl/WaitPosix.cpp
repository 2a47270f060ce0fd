/*
 * Blocks in poll on one descriptor, working out the timeout again from the deadline on each pass,
 * so that retries after a signal keep the same end.
 */
#include "rtl/WaitPosix.h"

#include <poll.h>

#include <cerrno>
#include <system_error>

namespace corvale {

WaitResult WaitFor(int fd, short events, int stopFd, Clock::time_point deadline) {
  for (;;) {
    int timeoutMs = -1;
    if (deadline != Clock::time_point::max()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // A deadline already passed gives 0, so poll only looks once.
      timeoutMs = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p[2] = {{stopFd, POLLIN, 0}, {fd, events, 0}};
    const int r = poll(p, 2, timeoutMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    // Checked before the timeout and readiness, so a stop wins; poll ignores a negative stopFd.
    if (p[0].revents != 0) return WaitResult::kStopped;
    if (r == 0) return WaitResult::kTimedOut;
    return WaitResult::kReady;
  }
}

Clock::time_point DeadlineIn(int ms) {
  return ms < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace corvale
