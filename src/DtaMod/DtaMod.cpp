#include "DtaMod/DtaMod.h"

#include <algorithm>
#include <thread>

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

namespace {

// How long after losing a commit's answer the run keeps asking what became
// of the transaction: as long as it waits for a server to connect.
constexpr std::chrono::seconds kConfermaCommit{15};
// The pause between two questions, so that a server that refuses at once is
// not asked hundreds of times.
constexpr std::chrono::milliseconds kPausaConferma{250};

const char kNessunaRiga[] = "no row was changed: the row is not there for this statement";

}  // namespace

TDataMod::TDataMod(std::chrono::milliseconds limiteComando)
    : conn_(std::make_unique<Connection>()), limite_(limiteComando) {}

TDataMod::~TDataMod() = default;

void TDataMod::DbConnect() {
  Disconnect();
  // The client library would log in as the operating-system account.
  if (uBaseIni::Utente.empty())
    throw EUniError("no database user: Utente is empty in " + uBaseIni::PercorsoIni(""));
  PgSettings settings;
  settings.server = uBaseIni::Ip;
  settings.database = uBaseIni::NomeDb;
  settings.user = uBaseIni::Utente;
  settings.password = uBaseIni::Password;
  settings.sslMode = uBaseIni::SslMode;
  settings.sslRootCert = uBaseIni::PercorsoDaImpostazione(uBaseIni::SslRootCert);
  conn_->settings = settings;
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
  PgRows fetched = conn_->Live().Run(sSQL, limite_);
  query.Load(fetched.columns, std::move(fetched.rows));
}

void TDataMod::DbQry(TQuery*& qryField, const Statement& sSQL) {
  SqlQry.Close();
  Open(SqlQry, sSQL);
  qryField = &SqlQry;
}

std::int64_t TDataMod::DbEsegui(const Statement& sComando) {
  return conn_->Live().Run(sComando, limite_).changedRows;
}

std::string TDataMod::MostraRifiuto(const std::exception& rifiuto) {
  const auto* e = dynamic_cast<const Exception*>(&rifiuto);
  // Whatever stopped the statement, the change is not in the database, and
  // the run must not end as if it were.
  const std::string box = e ? std::string(e->ClassName()) + " error " + e->Message()
                            : std::string("Exception error ") + rifiuto.what();
  ShowMessage(box);
  rejected_ = true;
  return box;
}

std::optional<std::string> TDataMod::DbExec(const Statement& sComando) {
  try {
    if (DbEsegui(sComando) == 0) throw EUniError(kNessunaRiga);
    return std::nullopt;
  } catch (const EStatementTimeout&) {
    throw;
  } catch (const std::exception& e) {
    return MostraRifiuto(e);
  }
}

bool TDataMod::InTransazione() const { return conn_->pg.InTransaction(); }

void TDataMod::InizioTransazione() {
  if (!InTransazione()) conn_->Live().Run(Statement("begin"), limite_);
}

EsitoCommit TDataMod::FineTransazione(const std::string& idTransazione) {
  if (!InTransazione()) return EsitoCommit::kConfermato;
  PgRows risposta;
  try {
    risposta = conn_->pg.Run(Statement("commit"), limite_);
  } catch (const EConnectionLost&) {
    return ConfermaDopoPerdita(idTransazione);
  } catch (const EStatementTimeout&) {
    // It may have committed while waiting (for a synchronous standby, say):
    // never taken as failed on a time-out.
    return ConfermaDopoPerdita(idTransazione);
  }
  // After a failed statement the server answers a commit with a rollback
  // and no error; the caller must not believe its changes were kept.
  if (risposta.commandStatus == "ROLLBACK")
    throw EUniError("the transaction was rolled back: a statement in it had failed");
  return EsitoCommit::kConfermato;
}

EsitoCommit TDataMod::ConfermaDopoPerdita(const std::string& idTransazione) {
  using std::chrono::steady_clock;
  const steady_clock::time_point fine = steady_clock::now() + kConfermaCommit;
  conn_->pg.Close();
  const Statement domanda = Statement("select pg_xact_status(").Text(idTransazione).Sql("::xid8)");
  while (!idTransazione.empty()) {
    const auto resta = std::chrono::ceil<std::chrono::milliseconds>(fine - steady_clock::now());
    if (resta.count() <= 0) break;
    std::optional<std::string> stato;
    try {
      PgSettings settings = conn_->settings;
      settings.connectSeconds =
          std::max(2, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(resta).count()));
      conn_->pg.Open(settings);
      PgRows righe = conn_->pg.Run(domanda, std::min(limite_, resta));
      if (!righe.rows.empty() && !righe.rows.front().empty()) stato = righe.rows.front().front();
      // No answer at all: the server no longer knows so old a transaction.
      if (!stato) break;
    } catch (const EUniError&) {
      conn_->pg.Close();
    }
    if (stato == "committed") return EsitoCommit::kConfermatoDopo;
    if (stato == "aborted")
      throw EUniError(
          "the connection was lost during the commit and the server rolled the transaction back");
    // In progress, or no server answered yet: ask again.
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
        kPausaConferma, std::chrono::ceil<std::chrono::milliseconds>(fine - steady_clock::now())));
  }
  conn_->pg.Close();
  throw ECommitUncertain(
      "the connection was lost while the movement was being committed and no server said "
      "afterwards whether it was kept: the movement may be recorded; check before resending it");
}

void TDataMod::CancellaTransazione() {
  if (InTransazione()) conn_->pg.Run(Statement("rollback"), limite_);
}

}  // namespace corvale
