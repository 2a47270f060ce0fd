// Replies found by fuzzing that once broke a promise of the reply reader, in
// a charset only the Linux converter (iconv) knows.

#include <gtest/gtest.h>

#include <string>

#include "http/ByteSource.h"
#include "http/Reply.h"

namespace corvale::http {
namespace {

// A UCS-4 body with a value beyond U+10FFFF must still come back as UTF-8,
// that unit as "?".
TEST(FuzzRegression, Ucs4ReplyTextIsAlwaysUtf8) {
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UCS-4\r\n\r\n" +
                            std::string("\0\x11\0\0\0\0\0a", 8);
  MemorySource source(reply);
  EXPECT_EQ(ReadReply(source, {}), "?a");
}

}  // namespace
}  // namespace corvale::http
