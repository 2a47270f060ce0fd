// The address look-up shared by the database connection and the post, and the
// text form of its result that the database connection hands on.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "rtl/Network.h"
#include "rtl/ResolveIpv4.h"

namespace corvale {
namespace {

// The address whose bytes in network order are `a`.`b`.`c`.`d`.
std::uint32_t Address(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  const unsigned char bytes[4] = {a, b, c, d};
  std::uint32_t address = 0;
  std::memcpy(&address, bytes, sizeof address);
  return address;
}

TEST(Ipv4Text, WritesTheBytesInNetworkOrderAsDecimals) {
  const struct {
    std::uint32_t address;
    const char* text;
  } cases[] = {
      {Address(127, 0, 0, 1), "127.0.0.1"},
      {Address(0, 0, 0, 0), "0.0.0.0"},
      {Address(255, 255, 255, 255), "255.255.255.255"},
      {Address(1, 2, 3, 4), "1.2.3.4"},
      {Address(128, 9, 200, 10), "128.9.200.10"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ipv4Text(c.address), c.text);
}

TEST(ResolveIpv4, LocalhostAndDottedAddressesNeedNoServer) {
  const struct {
    const char* host;
    const char* text;
  } cases[] = {
      {"localhost", "127.0.0.1"},
      {"LocalHost", "127.0.0.1"},
      {"127.0.0.1", "127.0.0.1"},
      {"127.255.128.9", "127.255.128.9"},
  };
  for (const auto& c : cases) {
    const Ipv4Lookup found = ResolveIpv4(c.host);
    ASSERT_TRUE(found.address.has_value()) << c.host << ": " << found.failure;
    EXPECT_EQ(Ipv4Text(*found.address), c.text) << c.host;
    EXPECT_EQ(found.failure, "") << c.host;
  }
}

// No address at all rather than a guess: an empty name must not turn into
// the machine's own addresses, as the system's look-up may make of it.
TEST(ResolveIpv4, NamesWithoutAnAddressFailWithAText) {
  for (const char* host : {"", "no-such-host.invalid"}) {
    const Ipv4Lookup found = ResolveIpv4(host);
    EXPECT_FALSE(found.address.has_value())
        << '"' << host << "\" gave " << Ipv4Text(*found.address);
    EXPECT_NE(found.failure, "") << '"' << host << '"';
  }
}

}  // namespace
}  // namespace corvale
