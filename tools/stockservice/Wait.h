#pragma once
// Waiting for a descriptor while watching the stop signal, so that neither a
// silent client nor an idle listener keeps the service from ending.

#include <chrono>

namespace corvale::stockservice {

using Clock = std::chrono::steady_clock;

enum class WaitResult { kReady, kTimedOut, kStopped };

// Waits until `fd` shows `events`, `deadline` passes, or `stopFd` becomes
// readable (the stop signal wins over a ready `fd`). Interrupted waits go on.
// Clock::time_point::max() waits without a limit.
WaitResult WaitFor(int fd, short events, int stopFd, Clock::time_point deadline);

}  // namespace corvale::stockservice
