// The connection broken under a statement by a relay between the data module
// and the server: the client library then gives no result at all, and the
// box a till logs must say that the connection was lost, not that the
// server refused the statement.

#include <gtest/gtest.h>

#include "DataModFixture.h"
#include "support/PgRelay.h"

namespace corvale {
namespace {

using test::PgRelay;
using test::RelayCut;

class DtaModLostConnection : public DataModOnTestDb {
 protected:
  DtaModLostConnection() : relay_(db.Address()) { uBaseIni::Ip = PgRelay::Address(); }

  test::PgRelay relay_;
};

TEST_F(DtaModLostConnection, BoxSaysTheConnectionWasLost) {
  relay_.CutEvery({RelayCut::At::kCommit, RelayCut::When::kBeforeSending});
  ASSERT_NO_THROW(dm.DbConnect());
  const std::optional<std::string> box = dm.DbExec(Statement("commit"));
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->rfind("EUniError error the connection to the database server was lost: ", 0), 0u)
      << *box;
  EXPECT_EQ(relay_.Cuts(), 1);
  EXPECT_FALSE(dm.IsDbConnect());
}

}  // namespace
}  // namespace corvale
