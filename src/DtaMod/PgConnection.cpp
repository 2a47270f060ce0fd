#include "DtaMod/PgConnection.h"

#include <libpq-fe.h>

#include <string_view>

#include "DtaMod/DbErrors.h"
#include "DtaMod/SystemRoots.h"
#include "rtl/Process.h"
#include "rtl/ResolveIpv4.h"

namespace corvale {
namespace {

constexpr Oid kBpcharOid = 1042;  // char(n)

struct ConnCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultClearer {
  void operator()(PGresult* r) const { PQclear(r); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnCloser>;
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;

// The client library's texts span lines ("...failed: Connection refused\n\tIs
// the server running..."); the box and the run log take one line each, so
// each line break with the indent after it becomes one blank.
std::string OneLine(const char* text) {
  std::string out;
  bool pendingBreak = false;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n' || *p == '\r') {
      pendingBreak = true;
      continue;
    }
    if (pendingBreak) {
      if (*p == '\t' || *p == ' ') continue;
      out += ' ';
      pendingBreak = false;
    }
    out += *p;
  }
  return out;
}

// The settings name the server as an IPv4 address or a host name; a name is
// resolved here, to IPv4 only, so that the client library never tries IPv6.
std::string ServerAddress(const std::string& server) {
  const Ipv4Lookup found = ResolveIpv4(server);
  if (!found.address)
    throw EUniError("could not translate host name \"" + server +
                    "\" to address: " + found.failure);
  return Ipv4Text(*found.address);
}

// A server error carries its primary message alone; anything else (the
// connection failed, the library ran out of memory) the library's own text.
std::string ErrorText(const PGresult* result, PGconn* conn) {
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (primary != nullptr && *primary != '\0') return primary;
  const char* own = result ? PQresultErrorMessage(result) : "";
  std::string text = OneLine(*own ? own : PQerrorMessage(conn));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text.empty() ? "unknown database error" : text;
}

// PgBouncer refuses a wrong password or an unknown user with "SASL
// authentication failed", where the server names the user; a till pointed
// at either gets the server's words.
std::string RefusedLoginText(std::string text, const std::string& user) {
  constexpr std::string_view kPooler = "FATAL:  SASL authentication failed";
  if (text.size() >= kPooler.size() &&
      text.compare(text.size() - kPooler.size(), kPooler.size(), kPooler) == 0)
    text.replace(text.size() - kPooler.size(), kPooler.size(),
                 "FATAL:  password authentication failed for user \"" + user + "\"");
  return text;
}

PgRows Fetch(const PGresult* r) {
  PgRows out;
  out.commandStatus = PQcmdStatus(const_cast<PGresult*>(r));
  const int columns = PQnfields(r);
  for (int j = 0; j < columns; ++j) out.columns.emplace_back(PQfname(r, j));
  const int rows = PQntuples(r);
  out.rows.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    std::vector<std::optional<std::string>> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int j = 0; j < columns; ++j) {
      if (PQgetisnull(r, i, j)) {
        row.emplace_back(std::nullopt);
        continue;
      }
      std::string value(PQgetvalue(r, i, j), static_cast<std::size_t>(PQgetlength(r, i, j)));
      // char(n) pads with blanks that were never part of the value.
      if (PQftype(r, j) == kBpcharOid) value.erase(value.find_last_not_of(' ') + 1);
      row.push_back(std::move(value));
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

void IgnoreNotice(void*, const char*) {}

// The library's values are lower case; the settings file's need not be.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The TLS keywords of a connection. Only the settings decide: the library
// would otherwise read a root certificate, client certificate and key, and
// revocation list from ~/.postgresql (on Windows %APPDATA%\postgresql), so
// each is named after a file that cannot exist (one below the program file,
// which is no folder), except the roots a verifying mode is given. Without a
// verifying mode no roots are given at all, so that "require" stays
// "require" and never starts verifying because a file appeared.
struct TlsKeywords {
  std::string mode;
  std::string rootCert;
  std::string none;

  explicit TlsKeywords(const PgSettings& s)
      : mode(s.sslMode.empty() ? "disable" : LowerAscii(s.sslMode)),
        none(ExePath() + kPathSeparator + "no-tls-file") {
    rootCert = none;
    if (mode != "verify-ca" && mode != "verify-full") return;
    if (!s.sslRootCert.empty()) {
      rootCert = s.sslRootCert;
      return;
    }
    const std::optional<std::string> system = SystemRootFile();
    if (!system)
      throw EUniError("SslMode=" + mode +
                      " needs SslRootCert here: the database client library of this system "
                      "cannot use the system's root store; name the PEM file of the server's "
                      "root certificate");
    rootCert = *system;
  }
};

}  // namespace

struct PgConnection::Handle {
  ConnPtr conn;
};

PgConnection::PgConnection() = default;
PgConnection::~PgConnection() = default;

void PgConnection::Open(const PgSettings& s) {
  Close();
  // Only the settings decide the connection: the client library would take
  // every option not given here from a PG* variable (PGPASSWORD for an empty
  // password, PGOPTIONS, PGSERVICE, PGTZ and the like).
  RemoveEnvironmentVariables("PG");
  // Nor from a password file: with an empty password the library would look
  // in ~/.pgpass. A name below the program file cannot exist (the file is no
  // folder), so the lookup finds nothing, quietly.
  const std::string noPasswordFile = ExePath() + kPathSeparator + "no-password-file";
  const std::string host = s.server.empty() ? "127.0.0.1" : s.server;
  const std::string hostaddr = ServerAddress(host);
  // An empty database name means the one named like the user; naming it
  // here keeps PGDATABASE out of the choice.
  const std::string& database = s.database.empty() ? s.user : s.database;
  const TlsKeywords tls(s);
  const char* keys[] = {"host",
                        "hostaddr",
                        "port",
                        "dbname",
                        "user",
                        "password",
                        "connect_timeout",
                        "sslmode",
                        "gssencmode",
                        "client_encoding",
                        "fallback_application_name",
                        "passfile",
                        "sslrootcert",
                        "sslcert",
                        "sslkey",
                        "sslcrl",
                        nullptr};
  const char* values[] = {host.c_str(),
                          hostaddr.c_str(),
                          "5432",
                          database.c_str(),
                          s.user.c_str(),
                          s.password.c_str(),
                          "15",
                          tls.mode.c_str(),
                          "disable",
                          "UTF8",
                          "corvale",
                          noPasswordFile.c_str(),
                          tls.rootCert.c_str(),
                          tls.none.c_str(),
                          tls.none.c_str(),
                          tls.none.c_str(),
                          nullptr};
  // expand_dbname 0: a database name holding "=" stays a name, never
  // becomes connection options.
  ConnPtr conn(PQconnectdbParams(keys, values, 0));
  if (!conn) throw EUniError("out of memory while connecting to the database");
  if (PQstatus(conn.get()) != CONNECTION_OK)
    throw EUniError(RefusedLoginText(ErrorText(nullptr, conn.get()), s.user));
  // Server notices ("...does not exist, skipping") would otherwise be
  // printed on standard error, which carries only the program's messages.
  PQsetNoticeProcessor(conn.get(), IgnoreNotice, nullptr);
  handle_ = std::make_unique<Handle>(Handle{std::move(conn)});
}

void PgConnection::Close() { handle_.reset(); }

bool PgConnection::IsOpen() const {
  return handle_ && PQstatus(handle_->conn.get()) == CONNECTION_OK;
}

PgRows PgConnection::Run(const Statement& statement) {
  if (!IsOpen()) throw EUniError("no connection to the server");
  PGconn* conn = handle_->conn.get();
  std::vector<const char*> values;
  values.reserve(statement.Params().size());
  for (const std::string& p : statement.Params()) values.push_back(p.c_str());
  ResultPtr r(PQexecParams(conn, statement.ParamText().c_str(), static_cast<int>(values.size()),
                           nullptr, values.data(), nullptr, nullptr, 0));
  switch (PQresultStatus(r.get())) {
    case PGRES_TUPLES_OK:
    case PGRES_COMMAND_OK:
    case PGRES_EMPTY_QUERY:
      return Fetch(r.get());
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT:
    case PGRES_COPY_BOTH:
      // The session now waits for a data stream that nothing here provides.
      Close();
      throw EUniError("COPY statements are not supported");
    default:
      break;
  }
  std::string message = ErrorText(r.get(), conn);
  if (PQstatus(conn) == CONNECTION_BAD) Close();
  throw EUniError(message);
}

std::string PgConnection::Encryption() const {
  if (!IsOpen() || !PQsslInUse(handle_->conn.get())) return "";
  const char* protocol = PQsslAttribute(handle_->conn.get(), "protocol");
  const char* cipher = PQsslAttribute(handle_->conn.get(), "cipher");
  return std::string(protocol ? protocol : "TLS") + ", " + (cipher ? cipher : "unknown cipher");
}

bool PgConnection::InTransaction() const {
  if (!IsOpen()) return false;
  PGTransactionStatusType t = PQtransactionStatus(handle_->conn.get());
  return t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
}

}  // namespace corvale
