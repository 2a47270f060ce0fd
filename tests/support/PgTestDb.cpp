/*
 * Reads the cluster's facts once and wraps libpq, so that tests can create a throwaway database,
 * roles and extra sessions on it. Connect and Run hold connections and results in unique_ptrs with
 * libpq deleters, so they are freed on every path, throws included. PgTestDb creates its database
 * from the template through a superuser connection to postgres and then opens its own session; it
 * closes that session before dropping the database with FORCE. PgTestRole and PgSession work on a
 * PgTestDb's name and must not outlive it.
 */
#include "support/PgTestDb.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

namespace corvale::test {
namespace {

struct ConnCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultClearer {
  void operator()(PGresult* r) const { PQclear(r); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnCloser>;
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;

std::string WithoutTrailingNewline(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

PgCluster ReadCluster() {
  const char* state = std::getenv("CORVALE_PG_STATE");
  if (state == nullptr || *state == '\0')
    throw std::runtime_error(
        "CORVALE_PG_STATE is not set: run database tests through ctest, which starts the "
        "cluster with scripts/pgcluster");
  std::string path = std::string(state) + "/env";
  std::ifstream in(path);
  if (!in)
    throw std::runtime_error("no cluster state in " + path +
                             ": the pgcluster_start test did not run or failed");
  std::map<std::string, std::string> facts;
  // Each line is KEY=VALUE split at the first '=', so a value may contain '='. Lines without one
  // are ignored, and a later duplicate wins.
  for (std::string line; std::getline(in, line);) {
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // Required facts must be present and non-empty, or the whole read throws.
  auto fact = [&](const std::string& key) {
    auto it = facts.find(key);
    if (it == facts.end() || it->second.empty()) throw std::runtime_error(path + " lacks " + key);
    return it->second;
  };
  PgCluster cluster{fact("CORVALE_PG_ADDRESS"),
                    fact("CORVALE_PG_ADMIN_USER"),
                    fact("CORVALE_PG_ADMIN_PASSWORD"),
                    fact("CORVALE_PG_USER"),
                    fact("CORVALE_PG_PASSWORD"),
                    fact("CORVALE_PG_TEMPLATE"),
                    "",
                    "",
                    ""};
  const char* viaPooler = std::getenv("CORVALE_PG_VIA_POOLER");
  cluster.corvaleAddress = viaPooler != nullptr && *viaPooler != '\0'
                               ? fact("CORVALE_PG_POOLER_ADDRESS")
                               : cluster.address;
  // The pool size is needed only through the pooler; atoi gives 0 for text that is not a number.
  if (cluster.corvaleAddress != cluster.address)
    cluster.poolSize = std::atoi(fact("CORVALE_PG_POOL_SIZE").c_str());
  // Optional facts: operator[] gives "" when a key is absent.
  cluster.tlsDir = facts["CORVALE_PG_TLS_DIR"];
  cluster.otherAddress = facts["CORVALE_PG_OTHER_ADDRESS"];
  return cluster;
}

ConnPtr Connect(const std::string& user, const std::string& password, const std::string& db) {
  // The tests' own sessions always go to the server address, never the pooler.
  const std::string& address = Cluster().address;
  const char* keys[] = {"hostaddr",
                        "port",
                        "dbname",
                        "user",
                        "password",
                        "sslmode",  // TLS where the cluster admits nothing else
                        "gssencmode",
                        "connect_timeout",
                        "client_encoding",
                        "application_name",
                        "target_session_attrs",
                        "options",
                        nullptr};
  // The address may list the nodes of a formation: the primary serves, and
  // what the tests write (a new database above all) is on the standby too
  // when the commit answers, so a run that tries the standby first finds it.
  const char* values[] = {
      address.c_str(),  "5432",         db.c_str(),   user.c_str(),
      password.c_str(), "prefer",       "disable",    "10",
      "UTF8",           "corvale-test", "read-write", "-c synchronous_commit=remote_apply",
      nullptr};
  // expand_dbname is 0, so `db` is taken as a plain name and never as a connection string.
  ConnPtr conn(PQconnectdbParams(keys, values, 0));
  if (!conn) throw std::runtime_error("out of memory connecting to the test cluster");
  if (PQstatus(conn.get()) != CONNECTION_OK)
    throw std::runtime_error("cannot connect to database " + db + " on " + address + " as " + user +
                             ": " + WithoutTrailingNewline(PQerrorMessage(conn.get())));
  return conn;
}

ResultPtr Run(PGconn* conn, const std::string& sql) {
  ResultPtr r(PQexec(conn, sql.c_str()));
  ExecStatusType st = PQresultStatus(r.get());
  // A null result has the status PGRES_FATAL_ERROR, and the message then comes from the
  // connection.
  if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
    throw std::runtime_error(
        sql + ": " +
        WithoutTrailingNewline(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn)));
  return r;
}

std::string UniqueName() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  char buf[64];
  // The pid, a per-process counter and a random value: pid 4242 on its first call gives
  // "t_4242_1_" plus eight hex digits. The names go unquoted into SQL, so they stay lowercase.
  std::snprintf(buf, sizeof buf, "t_%d_%d_%08x", static_cast<int>(getpid()), ++counter,
                static_cast<unsigned>(rd()));
  return buf;
}

}  // namespace

std::string RefusedAddress() {
  const char* address = std::getenv("CORVALE_PG_REFUSED_ADDRESS");
  return address != nullptr && *address != '\0' ? address : "127.0.0.44";
}

const PgCluster& Cluster() {
  // A static local is initialised once, even across threads; if ReadCluster throws, the next call
  // tries again.
  static const PgCluster cluster = ReadCluster();
  return cluster;
}

struct PgTestDb::Session {
  ConnPtr conn;
};

void PgTestDb::AdminExec(const std::string& sql) {
  const PgCluster& c = Cluster();
  // Makes a new connection on each call and closes it on return.
  ConnPtr admin = Connect(c.adminUser, c.adminPassword, "postgres");
  Run(admin.get(), sql);
}

PgTestDb::PgTestDb() : name_(UniqueName()) {
  const PgCluster& c = Cluster();
  AdminExec("create database " + name_ + " template " + c.templateDb + " owner " + c.user);
  try {
    session_ = std::make_unique<Session>(Session{Connect(c.user, c.password, name_)});
  } catch (...) {
    AdminExec("drop database if exists " + name_ + " with (force)");
    throw;
  }
}

PgTestDb::~PgTestDb() {
  // Closes the test's own session before the drop.
  session_.reset();
  try {
    // FORCE ends the sessions still open on it, such as a connection the
    // code under test did not close.
    AdminExec("drop database if exists " + name_ + " with (force)");
  } catch (const std::exception& e) {
    // A destructor must not throw, so a failure is only reported.
    std::fprintf(stderr, "warning: test database %s not dropped: %s\n", name_.c_str(), e.what());
  }
}

void PgTestDb::Reconnect() {
  const PgCluster& c = Cluster();
  // Assigning the ConnPtr finishes the old connection.
  session_->conn = Connect(c.user, c.password, name_);
}

PgTestRole::PgTestRole(const PgTestDb& db, const std::string& suffix, const std::string& password)
    : db_(db), name_(db.Name() + suffix) {
  PgTestDb::AdminExec("create role " + name_ + " login password '" + password + "'");
}

PgTestRole::~PgTestRole() {
  try {
    // PostgreSQL will not drop a role that still holds privileges, so they are revoked first, as
    // the owner on the test database's session.
    db_.Exec("revoke all on all tables in schema public from " + name_ +
             ";revoke all on schema public from " + name_ + ";revoke all on database " +
             db_.Name() + " from " + name_);
    PgTestDb::AdminExec("drop role " + name_);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "warning: test role %s not dropped: %s\n", name_.c_str(), e.what());
  }
}

void PgTestDb::Exec(const std::string& sql) const { Run(session_->conn.get(), sql); }

std::vector<PgRow> PgTestDb::Query(const std::string& sql) const {
  ResultPtr r = Run(session_->conn.get(), sql);
  std::vector<PgRow> rows;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    PgRow row;
    for (int j = 0; j < PQnfields(r.get()); ++j) {
      if (PQgetisnull(r.get(), i, j))
        row.emplace_back(std::nullopt);
      else
        row.emplace_back(std::string(PQgetvalue(r.get(), i, j),
                                     static_cast<std::size_t>(PQgetlength(r.get(), i, j))));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> PgTestDb::Scalar(const std::string& sql) const {
  std::vector<PgRow> rows = Query(sql);
  // Zero rows or zero columns throw, while a NULL first value gives nullopt.
  if (rows.empty() || rows.front().empty()) throw std::runtime_error(sql + ": no value");
  return rows.front().front();
}

std::string PgTestDb::IniText(const std::vector<std::string>& extraLines) const {
  const PgCluster& c = Cluster();
  // Uses corvaleAddress, so the program under test goes through the pooler when the tests do.
  std::string ini = "[Configurazione]\nIp=" + c.corvaleAddress + "\nNomeDb=" + name_ +
                    "\nUtente=" + c.user + "\nPassword=" + c.password + "\n";
  for (const std::string& line : extraLines) ini += line + "\n";
  return ini;
}

}  // namespace corvale::test

namespace corvale::test {

struct PgSession::Connection {
  ConnPtr conn;
};

PgSession::PgSession(const PgTestDb& db, const std::string& user, const std::string& password)
    : conn_(std::make_unique<Connection>(
          Connection{Connect(user.empty() ? Cluster().user : user,
                             user.empty() ? Cluster().password : password, db.Name())})) {}

PgSession::~PgSession() = default;

// Runs on this session's own connection, so a transaction it begins stays open across calls.
void PgSession::Exec(const std::string& sql) const { Run(conn_->conn.get(), sql); }

}  // namespace corvale::test
