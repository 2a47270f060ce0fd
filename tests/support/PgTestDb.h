#pragma once
// A fresh database on the throwaway cluster that scripts/pgcluster started.
// The cluster's facts come from $CORVALE_PG_STATE/env; ctest sets
// CORVALE_PG_STATE and starts the cluster before any test that needs it.
// With $CORVALE_PG_VIA_POOLER set (ctest sets it for the tests it runs again
// through PgBouncer), the program under test reaches the database through the
// pooler that `pgcluster pooler` put in front of the cluster; the tests' own
// sessions still go to the server.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvale::test {

// What scripts/pgcluster wrote about the running cluster.
struct PgCluster {
  // Loopback address, or a formation's nodes ("a,b", the primary serves);
  // the port is always 5432.
  std::string address;
  std::string adminUser;  // superuser
  std::string adminPassword;
  std::string user;  // owner of the test databases (dba)
  std::string password;
  std::string templateDb;  // holds the shop's tables, no rows
  // What Corvale's Ip names: `address`, or the pooler's address when the
  // tests run through the pooler.
  std::string corvaleAddress;
  // A cluster started by `pgcluster start-tls`: the folder of its throwaway
  // certificates (ca.pem is its root) and an address of it that its
  // certificate does not name; both empty for a plain cluster.
  std::string tlsDir;
  std::string otherAddress;
  // When the tests run through the pooler: the server connections it keeps
  // for one database and user (0 otherwise).
  int poolSize = 0;
};

// Reads the state file once. Throws std::runtime_error saying what is missing
// when CORVALE_PG_STATE is not set or the file is absent or incomplete, so a
// test without its cluster fails instead of being skipped.
const PgCluster& Cluster();

// A loopback address where nothing listens at port 5432, so that a
// connection there is refused at once ($CORVALE_PG_REFUSED_ADDRESS, which
// scripts/test chooses free, else 127.0.0.44).
std::string RefusedAddress();

using PgRow = std::vector<std::optional<std::string>>;  // nullopt for NULL

// A database created from the template with a name of its own, owned by the
// cluster's user, and dropped (its sessions ended first) when the object goes.
// Exec, Query and Scalar run as that user on one connection of their own, in
// auto-commit; they throw std::runtime_error with the server's message.
class PgTestDb {
 public:
  PgTestDb();
  ~PgTestDb();
  PgTestDb(const PgTestDb&) = delete;
  PgTestDb& operator=(const PgTestDb&) = delete;

  const std::string& Name() const { return name_; }
  // Where the program under test connects (Cluster().corvaleAddress).
  const std::string& Address() const { return Cluster().corvaleAddress; }

  // A new session in place of one the server ended (a failover, a restart).
  void Reconnect();

  void Exec(const std::string& sql) const;
  // Every row of the result, values as the server sends them (no trimming).
  std::vector<PgRow> Query(const std::string& sql) const;
  // The first value of the first row; throws when there is no row.
  std::optional<std::string> Scalar(const std::string& sql) const;
  // Runs `sql` as the superuser on the cluster's maintenance database (for
  // roles and other cluster-wide objects).
  static void AdminExec(const std::string& sql);

  // A Corvale.ini for this database: section [Configurazione] with Ip
  // (Address()), NomeDb, Utente and Password, then each of `extraLines`.
  std::string IniText(const std::vector<std::string>& extraLines = {}) const;

 private:
  struct Session;
  std::string name_;
  std::unique_ptr<Session> session_;
};

// A login role of its own for a test on `db`, named like the database with
// `suffix` after it. When it goes, whatever it was granted on the database,
// its schema and its tables is revoked and the role dropped.
class PgTestRole {
 public:
  PgTestRole(const PgTestDb& db, const std::string& suffix, const std::string& password);
  ~PgTestRole();
  PgTestRole(const PgTestRole&) = delete;
  PgTestRole& operator=(const PgTestRole&) = delete;
  const std::string& Name() const { return name_; }

 private:
  const PgTestDb& db_;
  std::string name_;
};

// Another program of the shop system working on a test database: a session
// of its own as the cluster's user (or `user`), whose transaction, once
// begun, stays open between calls until it is committed or rolled back or the
// object goes. Exec throws std::runtime_error with the server's message.
class PgSession {
 public:
  explicit PgSession(const PgTestDb& db, const std::string& user = "",
                     const std::string& password = "");
  ~PgSession();
  PgSession(const PgSession&) = delete;
  PgSession& operator=(const PgSession&) = delete;
  void Exec(const std::string& sql) const;

 private:
  struct Connection;
  std::unique_ptr<Connection> conn_;
};

}  // namespace corvale::test
