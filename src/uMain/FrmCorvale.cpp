#include "uMain/FrmCorvale.h"

#include "http/FormPost.h"
#include "rtl/CodePage.h"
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

Argument TFrmCorvale::PrimoArgomento(const std::vector<Argument>& args) {
  for (const Argument& a : args)
    if (!a.text.empty()) return a;
  return {};
}

void TFrmCorvale::Timer1Timer(const std::vector<Argument>& args, TDataMod& DataMod) {
  Argument argomento = PrimoArgomento(args);
  argomentoLeggibile_ = argomento.valid;
  if (!Trim(argomento.text).empty()) LeggiDb(argomento.text, DataMod);
}

void TFrmCorvale::LeggiDb(const std::string& Value, TDataMod& DataMod) {
  DataMod.Disconnect();
  DataMod.DbConnect();
  ScriviLog("LeggiDb - Parametri - " + Value);

  // Nothing may be written for a movement that cannot be recorded whole, nor
  // under a shop or barcode that nobody gave (bytes the locale cannot read).
  TStringArray campi = Split(Value, "~");
  std::string difetto;
  if (!argomentoLeggibile_)
    difetto = "il testo non e' leggibile nella codifica " + LocaleCodePage();
  else if (campi.size() < 3)
    difetto = "servono codice negozio, barcode e quantita";
  else if (!QuantitaValida(campi[2]))
    difetto = "la quantita '" + campi[2] + "' non e' un numero";
  if (!difetto.empty()) {
    ScriviLog("LeggiDb - Movimento non valido - " + Value);
    throw EMovimentoNonValido("Movimento non valido - " + Value + ": " + difetto);
  }
  Movimento m;
  m.negozio = campi[0];
  m.barcode = campi[1];
  m.qta = campi[2];
  m.posTaglia = CharSubstr(m.barcode, 10, 2);

  // Without a size type the movement stops here; the connection is closed
  // when the program ends.
  if (!RisolviArticolo(DataMod, m)) return;
  RisolviTaglia(DataMod, m);
  // The service is told only of what the shop's database took.
  if (!AggiornaDisponibilita(DataMod, m, [this] { registrato_ = true; })) {
    DataMod.Disconnect();
    return;
  }
  if (DaNotificare(DataMod, m)) {
    CreaParametriPost(m);
    ConsegnaPost(DataMod, m, [this] { return FaiPost(); });
  }
  DataMod.Disconnect();
}

std::string TFrmCorvale::FaiPost() {
  http::PostOptions options;
  options.rootCertFile = uBaseIni::PercorsoDaImpostazione(uBaseIni::UrlRootCert);
  return http::PostForm(uBaseIni::Url, *ParametriPost, options);
}

}  // namespace corvale
