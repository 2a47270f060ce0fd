#pragma once
// The data module: the program's only door to the shop database. One
// connection, one query object for reading (SqlQry) and statement execution,
// and the short transaction of the availability change. The client library
// stays inside PgConnection.cpp. Destroying the module closes the connection.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DtaMod/DbErrors.h"
#include "DtaMod/Statement.h"

namespace corvale {

// One column of the current (first) row of a query; a copy stays valid
// after the query is closed or reused.
class TField {
 public:
  TField(std::string name, std::string value, bool isNull)
      : name_(std::move(name)), value_(std::move(value)), null_(isNull) {}
  const std::string& FieldName() const { return name_; }
  // NULL reads as empty; char(n) values come without trailing blanks,
  // varchar and text values exactly as stored.
  const std::string& AsString() const { return value_; }
  bool IsNull() const { return null_; }

 private:
  std::string name_;
  std::string value_;
  bool null_;
};

// A result fetched whole. Fields are named as the server names the columns;
// a repeated name gets "_1", "_2", … in select order (names compare without
// regard to case, and a candidate naming another field is skipped).
class TQuery {
 public:
  explicit TQuery(std::string componentName);
  int RecordCount() const;
  int FieldCount() const;
  // Throws EDatabaseError "<component>: Field '<name>' not found"; case is ignored.
  TField FieldByName(std::string_view name) const;
  // Zero-based, in select order; throws EArgumentOutOfRangeException.
  TField Fields(int index) const;
  void Close();

 private:
  friend class TDataMod;
  using Row = std::vector<std::optional<std::string>>;
  // Takes a fetched result: names the fields from the server's column names
  // and makes the first row current.
  void Load(const std::vector<std::string>& columns, std::vector<Row> rows);
  TField FieldAt(std::size_t index) const;

  std::string component_;
  std::vector<std::string> names_;
  std::vector<Row> rows_;
};

// How a commit ended when it did not fail.
enum class EsitoCommit {
  kConfermato,      // the server answered it
  kConfermatoDopo,  // its answer was lost; a new connection found it kept
};

class TDataMod {
 public:
  // Every statement not answered within `limiteComando` is cancelled (see
  // PgConnection::Run); a run always takes the default of 30 seconds.
  explicit TDataMod(std::chrono::milliseconds limiteComando = std::chrono::seconds(30));
  ~TDataMod();
  TDataMod(const TDataMod&) = delete;
  TDataMod& operator=(const TDataMod&) = delete;

  // Closes any connection and opens a new one with the settings Ip, NomeDb,
  // Utente, Password, SslMode and SslRootCert (port 5432, 15 s connect
  // time-out, a server that takes writes), and nothing from the environment.
  // Throws EUniError with the driver's or server's message (never the
  // password), or before trying when Utente is empty.
  void DbConnect();
  // Closes the connection (rolling back an open transaction); no-op when closed.
  void Disconnect();
  bool IsDbConnect() const;
  // The connection's encryption ("TLSv1.3, TLS_AES_256_GCM_SHA384"), "" when plain.
  std::string Cifratura() const;

  // Runs a select and points `qryField` at SqlQry holding the whole result.
  // The previous result of SqlQry is closed first. Throws EUniError; then
  // `qryField` is unchanged. A closed connection is opened first.
  void DbQry(TQuery*& qryField, const Statement& sSQL);

  // Executes a statement. A rejection, and an insert, update or delete that
  // changed no row, is shown as the statement box on standard error
  // ("<title>: EUniError error <message>") and swallowed; the box text is
  // returned so the caller can log it, and StatementRejected() turns true for
  // the rest of the process. A statement that did not answer in time is no
  // rejection: EStatementTimeout ends the run.
  std::optional<std::string> DbExec(const Statement& sComando);
  bool StatementRejected() const { return rejected_; }

  // Executes a statement and returns how many rows it changed (-1 for a
  // statement that changes none by nature). Throws EUniError when it is
  // rejected, EStatementTimeout when it does not answer in time.
  std::int64_t DbEsegui(const Statement& sComando);
  // Shows the statement box for `rifiuto`, the failure of DbEsegui or the
  // caller's own, marks the run as rejected and returns the box text.
  std::string MostraRifiuto(const std::exception& rifiuto);

  bool InTransazione() const;
  void InizioTransazione();  // begins, unless a transaction is active
  // Commits, if one is active. `idTransazione` is the transaction's id
  // (pg_current_xact_id()), learnt inside it: when the connection breaks or
  // the commit does not answer in time, new connections with the same
  // settings ask the server what became of it, for up to 15 seconds. Throws
  // EUniError when the server rolled the transaction back (because a
  // statement in it had failed, or the connection was lost before the
  // commit took), ECommitUncertain when no server answered.
  EsitoCommit FineTransazione(const std::string& idTransazione);
  void CancellaTransazione();  // rolls back, if one is active

 private:
  // Runs a statement on the connection, opening it first with the settings
  // last set when it is closed.
  void Open(TQuery& query, const Statement& sSQL);

  EsitoCommit ConfermaDopoPerdita(const std::string& idTransazione);

  struct Connection;
  std::unique_ptr<Connection> conn_;
  std::chrono::milliseconds limite_;
  TQuery SqlQry{"SqlQry"};
  bool rejected_ = false;
};

}  // namespace corvale
