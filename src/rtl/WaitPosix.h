#pragma once
// Waiting for a descriptor with a deadline, across signals, optionally while
// watching a stop descriptor (so that nothing silent keeps a server from
// ending). For the Linux files only: the client's socket, the test peer and
// the stand-in stock service.

#include <chrono>

namespace corvale {

using Clock = std::chrono::steady_clock;

enum class WaitResult { kReady, kTimedOut, kStopped };

// Waits until `fd` shows `events`, `deadline` passes, or `stopFd` becomes
// readable (the stop signal wins over a ready `fd`; -1 watches none).
// Interrupted waits go on. Clock::time_point::max() waits without a limit.
// Throws std::system_error when poll itself fails.
WaitResult WaitFor(int fd, short events, int stopFd, Clock::time_point deadline);

// The deadline `ms` milliseconds from now; a negative `ms` means none.
Clock::time_point DeadlineIn(int ms);

}  // namespace corvale
