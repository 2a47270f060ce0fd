#include "DtaMod/DtaMod.h"

#include "DtaMod/PgConnection.h"
#include "rtl/MessageBox.h"
#include "uBaseIni/uBaseIni.h"

namespace corvale {

struct TDataMod::Connection {
  PgConnection pg;
  PgSettings settings;  // as last set by DbConnect; empty until then

  // A query or statement issued while closed (never opened, closed by the
  // caller, or broken by a failure) opens the connection first.
  PgConnection& Live() {
    if (!pg.IsOpen()) pg.Open(settings);
    return pg;
  }
};

TDataMod::TDataMod() : conn_(std::make_unique<Connection>()) {}

TDataMod::~TDataMod() = default;

void TDataMod::DbConnect() {
  Disconnect();
  conn_->settings =
      PgSettings{uBaseIni::Ip,      uBaseIni::NomeDb,
                 uBaseIni::Utente,  uBaseIni::Password,
                 uBaseIni::SslMode, uBaseIni::PercorsoDaImpostazione(uBaseIni::SslRootCert)};
  conn_->pg.Open(conn_->settings);
}

void TDataMod::Disconnect() {
  // The results open on the connection go with it.
  SqlQry.Close();
  conn_->pg.Close();
}

bool TDataMod::IsDbConnect() const { return conn_->pg.IsOpen(); }

std::string TDataMod::Cifratura() const { return conn_->pg.Encryption(); }

void TDataMod::Open(TQuery& query, const Statement& sSQL) {
  PgRows fetched = conn_->Live().Run(sSQL);
  query.Load(fetched.columns, std::move(fetched.rows));
}

void TDataMod::DbQry(TQuery*& qryField, const Statement& sSQL) {
  SqlQry.Close();
  Open(SqlQry, sSQL);
  qryField = &SqlQry;
}

std::optional<std::string> TDataMod::DbExec(const Statement& sComando) {
  std::string box;
  try {
    conn_->Live().Run(sComando);
    return std::nullopt;
  } catch (const Exception& e) {
    box = std::string(e.ClassName()) + " error " + e.Message();
  } catch (const std::exception& e) {
    // Whatever stopped the statement, the change is not in the database, and
    // the run must not end as if it were.
    box = std::string("Exception error ") + e.what();
  }
  ShowMessage(box);
  rejected_ = true;
  return box;
}

bool TDataMod::InTransazione() const { return conn_->pg.InTransaction(); }

void TDataMod::InizioTransazione() {
  if (!InTransazione()) conn_->Live().Run(Statement("begin"));
}

void TDataMod::FineTransazione() {
  if (!InTransazione()) return;
  // After a failed statement the server answers a commit with a rollback
  // and no error; the caller must not believe its changes were kept.
  if (conn_->pg.Run(Statement("commit")).commandStatus == "ROLLBACK")
    throw EUniError("the transaction was rolled back: a statement in it had failed");
}

void TDataMod::CancellaTransazione() {
  if (InTransazione()) conn_->pg.Run(Statement("rollback"));
}

}  // namespace corvale
