/*
 * Waits for the socket with WSAPoll(). Each pass works out the time left, rounded up to whole
 * milliseconds, and polls for at most 60 seconds at a time.
 */
#include <winsock2.h>

#include <algorithm>

#include "DtaMod/SocketWait.h"

namespace corvale {

bool WaitForSocket(int socket, bool writable, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return false;
    WSAPOLLFD p{static_cast<SOCKET>(socket),
                static_cast<SHORT>(POLLRDNORM | (writable ? POLLWRNORM : 0)), 0};
    const int ready = WSAPoll(&p, 1, static_cast<INT>(std::min<long long>(left, 60000)));
    // Any nonzero result ends the wait, so SOCKET_ERROR (-1) returns true as well; only a timeout
    // loops to recompute the time left.
    if (ready != 0) return true;
  }
}

}  // namespace corvale
