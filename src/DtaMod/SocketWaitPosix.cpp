/*
 * Waits for the socket with poll(). Each pass works out the time left, rounded up to whole
 * milliseconds, and polls for at most 60 seconds before looking again.
 */
#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "DtaMod/SocketWait.h"

namespace corvale {

bool WaitForSocket(int socket, bool writable, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Rounding up means 0.4 ms left polls for 1 ms rather than giving up before the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return false;
    pollfd p{socket, static_cast<short>(POLLIN | (writable ? POLLOUT : 0)), 0};
    // The 60-second cap keeps the timeout within int; a poll that times out at the cap loops to
    // recompute.
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;
  }
}

}  // namespace corvale
