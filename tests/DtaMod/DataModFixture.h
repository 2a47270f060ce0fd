#pragma once
// A data module whose settings point at a fresh database of the test
// cluster, as the cluster's user; the module goes before the database.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "DtaMod/DtaMod.h"
#include "support/PgTestDb.h"
#include "uBaseIni/uBaseIni.h"

namespace corvale {

class DataModOnTestDb : public ::testing::Test {
 protected:
  DataModOnTestDb() {
    uBaseIni::Ip = db.Address();
    uBaseIni::NomeDb = db.Name();
    uBaseIni::Utente = test::Cluster().user;
    uBaseIni::Password = test::Cluster().password;
  }

  // DbQry into a fresh pointer; the pointer it set.
  TQuery* Qry(const Statement& sql) {
    TQuery* q = nullptr;
    dm.DbQry(q, sql);
    return q;
  }
  TQuery* Qry(SqlText sql) { return Qry(Statement(sql)); }
  // Rows of `table` as another session sees them.
  std::string CountOf(const std::string& table) {
    return db.Scalar("select count(*) from " + table).value_or("NULL");
  }

  test::PgTestDb db;
  TDataMod dm;
};

class ConnectedDataMod : public DataModOnTestDb {
 protected:
  void SetUp() override { ASSERT_NO_THROW(dm.DbConnect()); }
};

// "<class name>: <message>" of the Exception that `f` throws, or "no error".
template <class F>
std::string Failure(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no error";
}

}  // namespace corvale
