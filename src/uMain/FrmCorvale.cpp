#include "uMain/FrmCorvale.h"

#include "http/FormPost.h"
#include "rtl/Exception.h"
#include "rtl/Text.h"
#include "uBaseIni/ScriviLog.h"
#include "uBaseIni/uBaseIni.h"
#include "uMain/Disponibilita.h"
#include "uMain/Notifica.h"
#include "uMain/ParametriPost.h"
#include "uMain/Quantita.h"
#include "uMain/Risoluzione.h"
#include "uMain/Split.h"

namespace corvale {

void TFrmCorvale::FormCreate() { uBaseIni::LeggiIni(""); }

std::string TFrmCorvale::PrimoArgomento(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (!a.empty()) return a;
  return {};
}

void TFrmCorvale::Timer1Timer(const std::vector<std::string>& args, TDataMod& DataMod) {
  std::string argomento = PrimoArgomento(args);
  if (!Trim(argomento).empty()) LeggiDb(argomento, DataMod);
}

std::string TFrmCorvale::LeggiDb(const std::string& Value, TDataMod& DataMod) {
  DataMod.Disconnect();
  if (!DataMod.DbConnect()) {
    ScriviLog("LeggiDb - Non connesso al Db");
    return "LeggiDb - Non connesso al Db";
  }
  ScriviLog("LeggiDb - Parametri - " + Value);

  TStringArray campi = Split(Value, "~");
  if (campi.size() < 3 || !QuantitaValida(campi[2])) {
    // Nothing may be written for a movement that cannot be recorded whole.
    ScriviLog("LeggiDb - Movimento non valido - " + Value);
    throw EMovimentoNonValido(campi.size() < 3
                                  ? "Movimento non valido - " + Value +
                                        ": servono codice negozio, barcode e quantita"
                                  : "Movimento non valido - " + Value + ": la quantita '" +
                                        campi[2] + "' non e' un numero");
  }
  Movimento m;
  m.negozio = campi[0];
  m.barcode = campi[1];
  m.qta = campi[2];
  m.posTaglia = CharSubstr(m.barcode, 10, 2);

  // Without a size type the movement stops here; the connection is closed
  // when the program ends.
  if (!RisolviArticolo(DataMod, m)) return {};
  RisolviTaglia(DataMod, m);
  AggiornaDisponibilita(DataMod, m);
  if (DaNotificare(DataMod, m)) {
    CreaParametriPost(m);
    ConsegnaPost(DataMod, m, [this] { return FaiPost(); });
  }
  DataMod.Disconnect();
  return {};
}

std::string TFrmCorvale::FaiPost() { return http::PostForm(uBaseIni::Url, *ParametriPost); }

}  // namespace corvale
