#include "uMain/Disponibilita.h"

#include "uBaseIni/ScriviLog.h"

namespace corvale {
namespace {

// Rolls back a transaction that was neither committed nor rolled back, for
// instance when the existence check throws.
class TransazioneAperta {
 public:
  explicit TransazioneAperta(TDataMod& dataMod) : dataMod_(dataMod) {
    dataMod_.InizioTransazione();
  }
  ~TransazioneAperta() {
    try {
      dataMod_.CancellaTransazione();
    } catch (...) {
      // The connection is gone; the server has dropped the transaction with it.
    }
  }
  TransazioneAperta(const TransazioneAperta&) = delete;
  TransazioneAperta& operator=(const TransazioneAperta&) = delete;

 private:
  TDataMod& dataMod_;
};

// Checks and changes for one movement, before a change that touches no row
// counts as rejected.
constexpr int kTentativi = 3;

Statement Aggiornamento(const Movimento& m) {
  return Statement("update tabdisponibile set qta = qta + ")
      .Number(m.qta)
      .Sql(" where barcode = ")
      .Text(m.barcode)
      .Sql(" and codicenegozio = ")
      .Text(m.negozio);
}

Statement Inserimento(const Movimento& m) {
  Statement s(
      "insert into tabdisponibile (codicenegozio,barcode,cpf,"
      "articolo,colore,varfor,taglia,postgl,qta) values (");
  for (const std::string* v :
       {&m.negozio, &m.barcode, &m.cpf, &m.articolo, &m.colore, &m.colore, &m.taglia, &m.posTaglia})
    s.Text(*v).Sql(",");
  return s.Number(m.qta).Sql(")");
}

}  // namespace

bool AggiornaDisponibilita(TDataMod& dataMod, const Movimento& m,
                           const std::function<void()>& registrato) {
  TransazioneAperta transazione(dataMod);
  TQuery* qry = nullptr;
  // Held until commit or rollback: a second run for the same shop and barcode
  // waits here, and then sees the row this run inserted. The transaction's
  // id comes with it, for asking about a commit whose answer is lost.
  dataMod.DbQry(qry, Statement("select pg_advisory_xact_lock(hashtext(")
                         .Text(m.negozio)
                         .Sql("), hashtext(")
                         .Text(m.barcode)
                         .Sql(")), pg_current_xact_id() as idtransazione"));
  const std::string idTransazione = qry->FieldByName("idtransazione").AsString();
  Statement comando;
  std::optional<std::string> rifiuto;
  // Another program may delete or rewrite the row between the check and the
  // change, or a trigger or row security may skip it: the change then
  // touches no row. Each new check sees what was committed meanwhile.
  for (int tentativo = 1;; ++tentativo) {
    dataMod.DbQry(qry, Statement("select * from tabdisponibile where barcode = ")
                           .Text(m.barcode)
                           .Sql(" and codicenegozio = ")
                           .Text(m.negozio));
    comando = qry->RecordCount() >= 1 ? Aggiornamento(m) : Inserimento(m);
    try {
      if (dataMod.DbEsegui(comando) != 0) break;
      if (tentativo == kTentativi)
        throw EUniError("no row was changed: the row is not there for this statement, " +
                        std::to_string(kTentativi) + " times");
    } catch (const EStatementTimeout&) {
      throw;
    } catch (const std::exception& e) {
      rifiuto = dataMod.MostraRifiuto(e);
      break;
    }
  }
  qry->Close();
  if (rifiuto) {
    dataMod.CancellaTransazione();
    ScriviLog("LeggiDb - " + comando.DisplayText());
    ScriviLog("LeggiDb - Comando rifiutato - " + *rifiuto);
    return false;
  }
  EsitoCommit esito;
  try {
    esito = dataMod.FineTransazione(idTransazione);
  } catch (...) {
    // The run ends on this error; the log still shows the statement tried.
    ScriviLog("LeggiDb - " + comando.DisplayText());
    throw;
  }
  registrato();
  ScriviLog("LeggiDb - " + comando.DisplayText());
  if (esito == EsitoCommit::kConfermatoDopo)
    ScriviLog("LeggiDb - Commit confermato dopo la perdita della connessione");
  return true;
}

}  // namespace corvale
