#pragma once
// One connection to a PostgreSQL server over the client library, for the
// data module only. Every failure arrives as EUniError: a server's error as
// its primary message alone, any other as the client library's text on one
// line. No message ever holds the password.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DtaMod/Statement.h"

namespace corvale {

// Where and as whom to connect. Always port 5432, TCP over IPv4, 15
// seconds to reach the server, text exchanged as UTF-8.
struct PgSettings {
  std::string server;    // IPv4 address or host name; empty: 127.0.0.1
  std::string database;  // empty: the database named like the user
  std::string user;
  std::string password;
  std::string sslMode = "disable";  // the client library's sslmode; empty: disable
  std::string sslRootCert;          // roots for verify-ca and verify-full (full
                                    // name); empty: the system's bundle
};

// A result read whole. char(n) values come without their trailing blanks;
// every other value exactly as the server sends it as text.
struct PgRows {
  std::vector<std::string> columns;                           // names as the server reports them
  std::vector<std::vector<std::optional<std::string>>> rows;  // nullopt: NULL
  std::string commandStatus;  // "SELECT 1", "COMMIT", "ROLLBACK", …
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
  // whole result. Throws EUniError; a failure that breaks the connection
  // (server gone, session ended by the server) also closes it.
  PgRows Run(const Statement& statement);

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
