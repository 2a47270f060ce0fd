#include "DtaMod/PgConnection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <string_view>

#include "DtaMod/DbErrors.h"
#include "DtaMod/ServerList.h"
#include "DtaMod/SocketWait.h"
#include "DtaMod/SystemRoots.h"
#include "rtl/Network.h"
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
struct CancelFreer {
  void operator()(PGcancel* c) const { PQfreeCancel(c); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnCloser>;
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;
using CancelPtr = std::unique_ptr<PGcancel, CancelFreer>;
using Clock = std::chrono::steady_clock;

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

// The settings name each server as an IPv4 address or a host name; a name
// is resolved here, to IPv4 only, so that the client library never tries
// IPv6. Empty when it cannot be resolved, with the reason in `failure`.
std::string ServerAddress(const std::string& server, std::string& failure) {
  const Ipv4Lookup found = ResolveIpv4(server);
  if (found.address) return Ipv4Text(*found.address);
  failure = "could not translate host name \"" + server + "\" to address: " + found.failure;
  return "";
}

// With several servers the client library tells of each one tried, a
// message (with indented hint lines) after the other: one line, each
// server's words apart from the next one's.
std::string ServersLine(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const bool hint = line.front() == '\t' || line.front() == ' ';
    if (!out.empty()) out += hint ? " " : "; ";
    out += line.substr(line.find_first_not_of(" \t"));
  }
  return out;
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

// "30 seconds", or milliseconds for a bound that is not a whole second.
std::string BoundText(std::chrono::milliseconds bound) {
  if (bound.count() % 1000 == 0) return std::to_string(bound.count() / 1000) + " seconds";
  return std::to_string(bound.count()) + " ms";
}

bool ChangesRows(std::string_view status) {
  for (std::string_view verb : {"INSERT ", "UPDATE ", "DELETE ", "MERGE "})
    if (status.substr(0, verb.size()) == verb) return true;
  return false;
}

PgRows Fetch(const PGresult* r) {
  PgRows out;
  out.commandStatus = PQcmdStatus(const_cast<PGresult*>(r));
  if (ChangesRows(out.commandStatus))
    out.changedRows = std::strtoll(PQcmdTuples(const_cast<PGresult*>(r)), nullptr, 10);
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

enum class Answer {
  kNotSent,   // the client library refused the statement; the session goes on
  kComplete,  // every result arrived
  kBroken,    // the connection broke
  kLate,      // no answer within the bound
};

// What a statement that brought no result at all says, in the words of
// libpqxx's make_result: only the connection's state tells why there is
// none. Broken, the server may or may not have run it; still open, the
// client library refused it before it left (too many values, no memory) or
// the server's answer held no result.
std::string NoResultText(PGconn* conn, Answer answer) {
  std::string detail = OneLine(PQerrorMessage(conn));
  while (!detail.empty() && detail.back() == ' ') detail.pop_back();
  const char* what = answer == Answer::kBroken    ? "the connection to the database server was lost"
                     : answer == Answer::kNotSent ? "the statement could not be sent"
                                                  : "the server sent no result for the statement";
  return detail.empty() ? what : std::string(what) + ": " + detail;
}

// Reads what the server sends until the last result of the statement sent
// has arrived (each result is kept in `results`, the last error preferred),
// the connection breaks, or `deadline` passes.
Answer Collect(PGconn* conn, Clock::time_point deadline, ResultPtr& result) {
  for (;;) {
    while (!PQisBusy(conn)) {
      ResultPtr next(PQgetResult(conn));
      if (!next) return Answer::kComplete;
      // A failure stays the answer, whatever follows it.
      const ExecStatusType previous = PQresultStatus(result.get());
      if (!result || previous == PGRES_TUPLES_OK || previous == PGRES_COMMAND_OK ||
          previous == PGRES_EMPTY_QUERY)
        result = std::move(next);
      if (PQresultStatus(result.get()) == PGRES_COPY_IN ||
          PQresultStatus(result.get()) == PGRES_COPY_OUT ||
          PQresultStatus(result.get()) == PGRES_COPY_BOTH)
        return Answer::kComplete;
    }
    if (PQstatus(conn) == CONNECTION_BAD) return Answer::kBroken;
    if (!WaitForSocket(PQsocket(conn), false, deadline)) return Answer::kLate;
    if (!PQconsumeInput(conn)) return Answer::kBroken;
  }
}

// Sends the statement whole: libpq queues what the socket does not take at once.
bool Send(PGconn* conn, Clock::time_point deadline) {
  for (;;) {
    const int left = PQflush(conn);
    if (left == 0) return true;
    if (left < 0) return false;
    if (!WaitForSocket(PQsocket(conn), true, deadline)) return false;
    // The server may answer before it has read everything: take what it says.
    if (!PQconsumeInput(conn)) return false;
  }
}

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
  LoadDatabaseLibrary();
  // Only the settings decide the connection (the program's start removed the
  // PG* variables the client library would take the rest from), and no
  // password file: with an empty password the library would look in
  // ~/.pgpass. A name below the program file cannot exist (the file is no
  // folder), so the lookup finds nothing, quietly.
  const std::string noPasswordFile = ExePath() + kPathSeparator + "no-password-file";
  // libpq's own host list: the servers in the order given, each at port
  // 5432; a name that cannot be resolved is passed over like a server that
  // cannot be reached.
  const std::vector<std::string> servers = ServerList(s.server);
  std::string hosts;
  std::string hostaddrs;
  std::vector<std::string> unresolved;
  for (const std::string& server : servers) {
    std::string failure;
    const std::string address = ServerAddress(server, failure);
    if (address.empty()) {
      unresolved.push_back(failure);
      continue;
    }
    hosts += (hosts.empty() ? "" : ",") + server;
    hostaddrs += (hostaddrs.empty() ? "" : ",") + address;
  }
  std::string unresolvedText;
  for (const std::string& failure : unresolved)
    unresolvedText += (unresolvedText.empty() ? "" : "; ") + failure;
  if (hosts.empty()) throw EUniError(unresolvedText);
  // An empty database name means the one named like the user; naming it
  // here keeps PGDATABASE out of the choice.
  const std::string& database = s.database.empty() ? s.user : s.database;
  const std::string connectSeconds = std::to_string(s.connectSeconds);
  // The keepalives: a server that vanished without closing (power gone,
  // cable pulled) is noticed after 10 s of silence and 3 probes 5 s apart.
  // target_session_attrs read-write: a standby (or a server made read-only)
  // is passed over for the next one; with none left the connection fails,
  // before anything of the movement is looked up or written.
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
                        "keepalives",
                        "keepalives_idle",
                        "keepalives_interval",
                        "keepalives_count",
                        "target_session_attrs",
                        "sslrootcert",
                        "sslcert",
                        "sslkey",
                        "sslcrl",
                        nullptr};
  const char* values[] = {hosts.c_str(),
                          hostaddrs.c_str(),
                          "5432",
                          database.c_str(),
                          s.user.c_str(),
                          s.password.c_str(),
                          connectSeconds.c_str(),
                          tls.mode.c_str(),
                          "disable",
                          "UTF8",
                          "corvale",
                          noPasswordFile.c_str(),
                          "1",
                          "10",
                          "5",
                          "3",
                          s.anyRole ? "any" : "read-write",
                          tls.rootCert.c_str(),
                          tls.none.c_str(),
                          tls.none.c_str(),
                          tls.none.c_str(),
                          nullptr};
  // expand_dbname 0: a database name holding "=" stays a name, never
  // becomes connection options.
  ConnPtr conn(PQconnectdbParams(keys, values, 0));
  if (!conn) throw EUniError("out of memory while connecting to the database");
  if (PQstatus(conn.get()) != CONNECTION_OK) {
    // One server: the library's message as it stands, as ever.
    if (servers.size() == 1)
      throw EUniError(RefusedLoginText(ErrorText(nullptr, conn.get()), s.user));
    std::string text = RefusedLoginText(ServersLine(PQerrorMessage(conn.get())), s.user);
    if (!unresolvedText.empty()) text = unresolvedText + "; " + text;
    throw EUniError(text);
  }
  // Server notices ("...does not exist, skipping") would otherwise be
  // printed on standard error, which carries only the program's messages.
  PQsetNoticeProcessor(conn.get(), IgnoreNotice, nullptr);
  handle_ = std::make_unique<Handle>(Handle{std::move(conn)});
}

void PgConnection::Close() { handle_.reset(); }

bool PgConnection::IsOpen() const {
  return handle_ && PQstatus(handle_->conn.get()) == CONNECTION_OK;
}

PgRows PgConnection::Run(const Statement& statement, std::chrono::milliseconds bound) {
  if (!IsOpen()) throw EUniError("no connection to the server");
  PGconn* conn = handle_->conn.get();
  const Clock::time_point deadline = Clock::now() + bound;
  std::vector<const char*> values;
  values.reserve(statement.Params().size());
  for (const std::string& p : statement.Params()) values.push_back(p.c_str());
  // Sent without blocking, so that a server that never answers (a lock held
  // by another program, a server that stopped responding) holds the run for
  // the bound at most.
  ResultPtr r;
  Answer answer = Answer::kNotSent;
  if (PQsetnonblocking(conn, 1) == 0 &&
      PQsendQueryParams(conn, statement.ParamText().c_str(), static_cast<int>(values.size()),
                        nullptr, values.data(), nullptr, nullptr, 0))
    answer = Send(conn, deadline) ? Collect(conn, deadline, r) : Answer::kLate;
  if (PQstatus(conn) == CONNECTION_BAD) answer = Answer::kBroken;
  if (answer == Answer::kLate) {
    // The cancel request goes to the server (through a pooler too) on a
    // connection of its own; the statement then ends with an error, and the
    // session stays usable for the rollback.
    CancelPtr cancel(PQgetCancel(conn));
    char reason[256];
    const bool cancelled = cancel && PQcancel(cancel.get(), reason, sizeof reason);
    ResultPtr ignored;
    if (!cancelled || Collect(conn, Clock::now() + bound, ignored) != Answer::kComplete) Close();
    throw EStatementTimeout("the database did not answer within " + BoundText(bound) +
                            ": the statement was cancelled");
  }
  if (answer == Answer::kComplete && r) {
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
  }
  const std::string message = r ? ErrorText(r.get(), conn) : NoResultText(conn, answer);
  if (answer == Answer::kBroken) {
    Close();
    throw EConnectionLost(message);
  }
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
