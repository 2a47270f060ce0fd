#include "uMain/Risoluzione.h"

#include "rtl/StrToInt.h"
#include "rtl/Text.h"
#include "uBaseIni/ScriviLog.h"

namespace corvale {

bool RisolviArticolo(TDataMod& dataMod, Movimento& m) {
  TQuery* qry = nullptr;

  dataMod.DbQry(qry, Statement("select * from tabneg where codicenegozio = ").Text(m.negozio));
  if (qry->RecordCount() >= 1) {
    // Kept as delivered: the area is posted with its blanks.
    m.area = qry->FieldByName("areageografica").AsString();
    ScriviLog("LeggiDb - Area Geografica - " + m.area);
  } else {
    ScriviLog("LeggiDb - Non trovata Tabella negozi");
  }
  qry->Close();

  // Every size of an item shares the row of its base barcode, size position 01.
  std::string base = CharSubstr(m.barcode, 0, 10) + "01";
  dataMod.DbQry(qry, Statement("select articolo,cpf,colore,taglia from tabbarcode where barcode = ")
                         .Text(base)
                         .Sql(" order by barcode limit 1"));
  if (qry->RecordCount() >= 1) {
    m.articolo = Trim(qry->FieldByName("articolo").AsString());
    m.cpf = Trim(qry->FieldByName("cpf").AsString());
    m.colore = Trim(qry->FieldByName("colore").AsString());
    m.tipoTaglia = Trim(qry->FieldByName("taglia").AsString());
    ScriviLog("LeggiDb - Trovato barcode - " + m.cpf);
  } else {
    ScriviLog("LeggiDb - Non trovato Barcode");
  }
  qry->Close();

  dataMod.DbQry(qry, Statement("select codicearticolo,codicetipotgl from tabart where "
                               "trim(codicearticolo) = ")
                         .Text(m.articolo));
  if (qry->RecordCount() >= 1) {
    m.articolo = Trim(qry->FieldByName("codicearticolo").AsString());
    m.tipoTaglia = Trim(qry->FieldByName("codicetipotgl").AsString());
    ScriviLog("LeggiDb - Trovato Articolo - " + m.articolo);
  } else {
    // The barcode row's taglia then stands for the size type.
    ScriviLog("LeggiDb - Non trovato Articolo");
  }
  qry->Close();

  if (m.tipoTaglia.empty()) {
    ScriviLog("LeggiDb - Non esiste Tipo Taglia");
    return false;
  }
  return true;
}

void RisolviTaglia(TDataMod& dataMod, Movimento& m) {
  TQuery* qry = nullptr;
  // tgl15 is selected twice, so the result has 25 columns and size position N
  // reads column N: 15 gives the second tgl15, 16 gives tgl16.
  dataMod.DbQry(qry, Statement("select tgl01,tgl02,tgl03,tgl04,tgl05,tgl06,tgl07,tgl08,tgl09,tgl10,"
                               "tgl11,tgl12,tgl13,tgl14,tgl15,tgl15,tgl16,tgl17,tgl18,tgl19,"
                               "tgl20,tgl21,tgl22,tgl23,tgl24 from tabtipotgl where "
                               "trim(codicetipotgl) = ")
                         .Text(m.tipoTaglia));
  if (qry->RecordCount() >= 1) {
    m.taglia = qry->Fields(StrToInt(m.posTaglia)).AsString();
    ScriviLog("LeggiDb - Trovata Taglia");
  } else {
    ScriviLog("LeggiDb - Non trovata Taglia");
  }
  qry->Close();
}

}  // namespace corvale
