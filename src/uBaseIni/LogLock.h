#pragma once
// The wait for the run log's lock, the same on every system: another run
// holds it for the moment of one line, but any account that may open the
// log can hold it for ever, and a till must not wait for ever.

#include <chrono>
#include <functional>

namespace corvale {

// The longest wait for the lock; then the append fails like any I/O error.
inline constexpr std::chrono::milliseconds kLogLockWait{5000};

// Calls `tryLock` (one attempt that does not block; true when the lock is
// had) until it succeeds or `wait` has passed since the first attempt,
// pausing briefly between attempts. Returns whether the lock was had; what
// `tryLock` throws goes through.
bool WaitForLogLock(const std::function<bool()>& tryLock,
                    std::chrono::milliseconds wait = kLogLockWait);

}  // namespace corvale
