#pragma once
// The check that concurrent appends left whole lines, for the run log's
// tests on both systems.

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>

namespace corvale::test {

// Fails the test unless `text` is exactly `count` lines, each ending CR LF
// and matching `line` whole: no line cut, interleaved or left unterminated.
inline void ExpectWholeLines(const std::string& text, const std::regex& line, std::size_t count) {
  std::size_t lines = 0;
  for (std::size_t pos = 0; pos < text.size(); ++lines) {
    const std::size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "unterminated line at " << pos;
    const std::string one = text.substr(pos, end - pos);
    ASSERT_TRUE(std::regex_match(one, line)) << "'" << one << "'";
    pos = end + 2;
  }
  EXPECT_EQ(lines, count);
}

}  // namespace corvale::test
