// A host that never answers the connection request: the post gives up after
// its connect bound with the time-out text, not after the system's own
// retries (about two minutes on Linux).

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "http/FormPost.h"
#include "support/SwallowingPort.h"

namespace corvale::http {
namespace {

// The default bound is that of Windows' own stack, 21 seconds.
TEST(ConnectBound, SilentHostTimesOutAtTheBound) {
  PostOptions quick;
  quick.connectTimeoutMs = 1500;
  const struct {
    const char* name;
    PostOptions options;
    int boundMs;
  } cases[] = {{"1.5 s", quick, 1500}, {"default", PostOptions{}, 21000}};
  for (const auto& c : cases) {
    test::SwallowingPort silent;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PostForm("http://127.0.0.1:" + std::to_string(silent.Port()) + "/stock",
                       {"quantity=3"}, c.options),
              "Socket Error # 10060\r\nConnection timed out.")
        << c.name;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    // Loose on purpose: what matters is the bound, not the system's two minutes.
    EXPECT_GE(took, c.boundMs - 1000) << c.name;
    EXPECT_LT(took, 60000) << c.name;
  }
}

}  // namespace
}  // namespace corvale::http
