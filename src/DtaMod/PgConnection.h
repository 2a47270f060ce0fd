#pragma once
// One connection to a PostgreSQL server over the client library, for the
// data module only. Every failure arrives as EUniError: a server's error as
// its primary message alone, any other as the client library's text on one
// line. No message ever holds the password.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DtaMod/Statement.h"

namespace corvale {

// Where and as whom to connect. Always port 5432, TCP over IPv4, text
// exchanged as UTF-8.
struct PgSettings {
  // IPv4 address or host name, or several separated by commas, tried in
  // order (ServerList); empty: 127.0.0.1.
  std::string server;
  std::string database;  // empty: the database named like the user
  std::string user;
  std::string password;
  // false: only a server that accepts writes will do (a standby is passed
  // over); true: the first server that admits the user, whatever its role.
  bool anyRole = false;
  int connectSeconds = 15;          // to reach the server and log in; at least 2
  std::string sslMode = "disable";  // the client library's sslmode; empty: disable
  std::string sslRootCert;          // roots for verify-ca and verify-full (full
                                    // name); empty: the system's bundle
};

// How long a statement may take before it is cancelled.
inline constexpr std::chrono::milliseconds kStatementBound{30000};

// A result read whole. char(n) values come without their trailing blanks;
// every other value exactly as the server sends it as text.
struct PgRows {
  std::vector<std::string> columns;                           // names as the server reports them
  std::vector<std::vector<std::optional<std::string>>> rows;  // nullopt: NULL
  std::string commandStatus;  // "SELECT 1", "COMMIT", "ROLLBACK", …
  // Rows an insert, update or delete changed; -1 for any other statement.
  std::int64_t changedRows = -1;
};

class PgConnection {
 public:
  PgConnection();
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Closes any open connection, then connects. Throws EUniError and stays
  // closed when the server cannot be resolved, reached or logged into.
  void Open(const PgSettings& settings);
  // Ends the session; the server rolls back a transaction still active.
  void Close();
  bool IsOpen() const;

  // Runs one statement, its values sent apart from the text, and fetches the
  // whole result. Throws EUniError; EConnectionLost when the connection broke
  // (server gone, session ended by the server), which also closes it; and
  // EStatementTimeout when no answer came within `bound`: the statement is
  // then cancelled and its answer awaited once more for as long, else the
  // connection is closed. When the client library gives no result at all,
  // the message says whether the connection was lost or the statement
  // failed (it could not be sent, or its answer held none).
  PgRows Run(const Statement& statement, std::chrono::milliseconds bound = kStatementBound);

  // True while a transaction is active, also one that a failed statement
  // has left to be rolled back.
  bool InTransaction() const;

  // The session's encryption, "TLSv1.3, TLS_AES_256_GCM_SHA384", or "" when
  // it is not encrypted (or not open).
  std::string Encryption() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;  // null while closed
};

}  // namespace corvale
