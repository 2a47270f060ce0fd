#include "uBaseIni/LogLock.h"

#include <algorithm>
#include <thread>

namespace corvale {

bool WaitForLogLock(const std::function<bool()>& tryLock, std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  // Another run holds the lock for well under a millisecond: the first
  // pauses are short, later ones longer, so that a lock held for good costs
  // little and many runs at once still take turns quickly.
  std::chrono::milliseconds pause{1};
  constexpr std::chrono::milliseconds kLongestPause{20};
  for (;;) {
    if (tryLock()) return true;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace corvale
