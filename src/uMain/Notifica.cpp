#include "uMain/Notifica.h"

#include <algorithm>
#include <ctime>

#include "rtl/Regional.h"
#include "rtl/Text.h"
#include "rtl/Utf8.h"
#include "uBaseIni/ScriviLog.h"
#include "uBaseIni/uBaseIni.h"
#include "uMain/ParametriPost.h"

namespace corvale {

std::optional<std::vector<std::string>> ParametriPost;

namespace {

// Advances `i` over `units` UTF-16 code units of a UTF-8 text.
std::size_t AvantiUtf16(std::string_view s, std::size_t i, std::size_t units) {
  while (units > 0 && i < s.size()) {
    std::size_t len = std::max<std::size_t>(1, Utf8SequenceLength(s.substr(i)));
    if (Utf16Units(len) > units) break;  // half of a pair: stop on its first unit
    units -= Utf16Units(len);
    i += len;
  }
  return i;
}

void RegistraErrorePost(TDataMod& dataMod, const Movimento& m) {
  const std::tm adesso = LocalTimeNow();
  RegionalFormats formati = RegionalFormats::FromLocale();
  Statement s(
      "insert into tabweberr (codicenegozio,barcode,cpf,"
      "articolo,colore,taglia,postgl,qta,data,ora) values (");
  for (const std::string* v :
       {&m.negozio, &m.barcode, &m.cpf, &m.articolo, &m.colore, &m.taglia, &m.posTaglia})
    s.Text(*v).Sql(",");
  s.Number(m.qta).Sql(",");
  s.Text(FormatShortDate(adesso, formati)).Sql(",");
  s.Text(FormatLongTime(adesso, formati)).Sql(")");
  std::optional<std::string> rifiuto = dataMod.DbExec(s);
  ScriviLog("LeggiDb - Errore Post");
  // Without its error row the movement would be known to the log alone.
  if (rifiuto) ScriviLog("LeggiDb - Comando rifiutato - " + *rifiuto);
}

}  // namespace

bool DaNotificare(TDataMod& dataMod, const Movimento& m) {
  TQuery* qry = nullptr;
  dataMod.DbQry(qry, Statement("select * from tabvarcpf where trim(cpf) = ")
                         .Text(m.cpf)
                         .Sql(" and trim(varfor) = ")
                         .Text(m.colore));
  bool marcato = false;
  if (qry->RecordCount() >= 1) {
    // The first column holding anything marks the variant; a blank in a
    // varchar column counts, one in a char column never reaches here.
    for (const char* colonna : {"raggcolita", "raggcoling", "verocolita", "verocoling"}) {
      if (!qry->FieldByName(colonna).AsString().empty()) {
        marcato = true;
        break;
      }
    }
    if (marcato) ScriviLog("LeggiDb - Trovato TabVarCpf");
  }
  qry->Close();
  if (marcato && !Trim(uBaseIni::Url).empty()) return true;
  ScriviLog("LeggiDb - Manca l' Url del WebService da chiamare !!!");
  return false;
}

void CreaParametriPost(const Movimento& m) {
  ParametriPost.emplace();
  ParametriPost->push_back("warehouse_reference=" + (Trim(m.area).empty() ? m.negozio : m.area));
  ParametriPost->push_back("product_reference=" + m.cpf);
  ParametriPost->push_back("color_reference=" + m.colore);
  ParametriPost->push_back("size=" + m.posTaglia);
  ParametriPost->push_back("quantity=" + m.qta);
}

bool PostConfermato(std::string_view reply) {
  std::size_t p = reply.find("reqCode");
  if (p == std::string_view::npos) return false;
  std::size_t code = AvantiUtf16(reply, p, 10);
  return reply.substr(code, 3) == "200";
}

void ConsegnaPost(TDataMod& dataMod, const Movimento& m,
                  const std::function<std::string()>& faiPost) {
  bool confermato = PostConfermato(faiPost());
  // Retries follow at once: the service either answers or it does not.
  for (std::int32_t tentativo = 0; !confermato && tentativo < uBaseIni::MaxRetry; ++tentativo)
    confermato = PostConfermato(faiPost());
  if (!confermato) RegistraErrorePost(dataMod, m);
  ParametriPost.reset();
}

}  // namespace corvale
