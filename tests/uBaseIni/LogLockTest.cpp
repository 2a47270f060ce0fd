// The wait for the run log's lock, with a short bound in place of the 5
// seconds a run waits.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "uBaseIni/LogLock.h"

namespace corvale {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST(WaitForLogLock, LockHeldThroughoutIsGivenUpAtTheBound) {
  int tries = 0;
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(WaitForLogLock(
      [&] {
        ++tries;
        return false;
      },
      milliseconds(300)));
  const double waited = MillisecondsSince(start);
  EXPECT_GE(waited, 300.0);
  EXPECT_LT(waited, 1000.0);
  // Tried again and again, not once and then slept through.
  EXPECT_GE(tries, 10);
}

TEST(WaitForLogLock, LockFreedMeanwhileIsTakenAtOnce) {
  int tries = 0;
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(WaitForLogLock([&] { return ++tries == 3; }, milliseconds(5000)));
  EXPECT_EQ(tries, 3);
  EXPECT_LT(MillisecondsSince(start), 500.0);
}

TEST(WaitForLogLock, FailureOfATryGoesThrough) {
  EXPECT_THROW(WaitForLogLock([]() -> bool { throw std::runtime_error("I/O error 5"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace corvale
