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

// Where and as whom to connect. Always port 5432, plain TCP over IPv4,
// 15 seconds to reach a server, text exchanged as UTF-8.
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

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;  // null while closed
};

}  // namespace corvale
