// What only Linux has in a post: a peer's reset read as such (Wine reads it
// as an orderly close), and SIGPIPE, which a failed send must not raise.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/FormPost.h"
#include "support/HttpPeer.h"
#include "support/StockRequest.h"

namespace corvale::http {
namespace {

using test::HttpPeer;
using test::PeerAction;

const std::vector<std::string>& kLines = test::kStockLines;
const std::string& kBody = test::kStockBody;

// The request arrives whole before the peer resets the connection.
TEST(PostForm, ResetAfterTheRequestIsASocketError) {
  HttpPeer peer({PeerAction::Reset()});
  EXPECT_EQ(PostForm(peer.Url("/stock"), kLines), "Socket Error # 104\r\nConnection reset by peer");
  const std::vector<std::string> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].ends_with("\r\n\r\n" + kBody));
}

// A body larger than the socket buffers is still being sent when the peer's
// reset arrives, so the failed send must not raise SIGPIPE.
TEST(PostForm, PeerGoneWithoutReadingDoesNotKillTheProcess) {
  HttpPeer peer({PeerAction::CloseAtOnce()});
  const std::string text = PostForm(peer.Url("/"), {"a=" + std::string(8 << 20, 'b')});
  // Which one depends on when the close meets the request; any is a failure text.
  EXPECT_TRUE(text == "Connection Closed Gracefully." ||
              text == "Socket Error # 104\r\nConnection reset by peer" ||
              text == "Socket Error # 32\r\nBroken pipe")
      << text;
}

}  // namespace
}  // namespace corvale::http
