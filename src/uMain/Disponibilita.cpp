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

void AggiornaDisponibilita(TDataMod& dataMod, const Movimento& m,
                           const std::function<void()>& registrato) {
  TransazioneAperta transazione(dataMod);
  TQuery* qry = nullptr;
  // Held until commit or rollback: a second run for the same shop and barcode
  // waits here, and then sees the row this run inserted.
  dataMod.DbQry(qry, Statement("select pg_advisory_xact_lock(hashtext(")
                         .Text(m.negozio)
                         .Sql("), hashtext(")
                         .Text(m.barcode)
                         .Sql("))"));
  dataMod.DbQry(qry, Statement("select * from tabdisponibile where barcode = ")
                         .Text(m.barcode)
                         .Sql(" and codicenegozio = ")
                         .Text(m.negozio));
  Statement comando = qry->RecordCount() >= 1 ? Aggiornamento(m) : Inserimento(m);
  std::optional<std::string> rifiuto = dataMod.DbExec(comando);
  if (rifiuto) {
    dataMod.CancellaTransazione();
  } else {
    dataMod.FineTransazione();
    registrato();
  }
  ScriviLog("LeggiDb - " + comando.DisplayText());
  if (rifiuto) ScriviLog("LeggiDb - Comando rifiutato - " + *rifiuto);
  qry->Close();
}

}  // namespace corvale
