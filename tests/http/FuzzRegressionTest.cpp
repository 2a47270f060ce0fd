// Replies found by fuzzing that once broke a promise of the reply reader.

#include <gtest/gtest.h>

#include <string>

#include "http/ByteSource.h"
#include "http/Reply.h"

namespace corvale::http {
namespace {

struct Case {
  std::string raw;
  std::string text;
};

// A body that claims a Unicode charset but holds code points beyond U+10FFFF
// must still come back as UTF-8, each unit that does not decode as "?".
TEST(FuzzRegression, ReplyTextIsAlwaysUtf8) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=";
  const Case cases[] = {
      {"utf-8\r\n\r\nthe\xFA\x83\x83\x83\x83}", "the?????}"},
      {"UTF-8\r\n\r\n\xF4\x90\x80\x80", "????"},
      {"UCS-4\r\n\r\n" + std::string("\0\x11\0\0\0\0\0a", 8), "?a"},
  };
  for (const Case& c : cases) {
    const std::string reply = head + c.raw;  // the source only views its bytes
    MemorySource source(reply);
    EXPECT_EQ(ReadReply(source, {}), c.text) << c.raw;
  }
}

}  // namespace
}  // namespace corvale::http
