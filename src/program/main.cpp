// corvale: records one stock movement of a shop, given as the first argument
// "shop~barcode~quantity", and ends. Exit status: 0 the run completed (or
// there was nothing to run), 1 an error ended the run, 2 the run completed
// but a statement was rejected by the database.

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "DtaMod/DtaMod.h"
#include "rtl/CodePage.h"
#include "rtl/Exception.h"
#include "rtl/InOutError.h"
#include "rtl/MessageBox.h"
#include "uBaseIni/ScriviLog.h"
#include "uMain/FrmCorvale.h"

namespace {

constexpr int kCompletato = 0;
constexpr int kErrore = 1;
constexpr int kComandoRifiutato = 2;

const char kUso[] =
    "Usage: corvale SHOP~BARCODE~QUANTITY[~]\n"
    "\n"
    "Records one stock movement: adds QUANTITY to the shop's availability of the\n"
    "item BARCODE and, when the item's colour variant is marked for it, reports the\n"
    "movement to the stock web service. Settings are read from Corvale.ini beside\n"
    "the program; every step is appended to corvale.log in the current directory.\n"
    "\n"
    "Exit status: 0 done (or no movement given), 1 an error ended the run,\n"
    "2 done, but the database rejected a statement (see standard error and the log).\n"
    "\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n";

// An error that ended the run: the error box on standard error, and a line
// in the run log so the log shows every run that did not complete.
int Errore(const std::string& messaggio, bool scriviNelLog) {
  corvale::ShowMessage(corvale::ErrorBoxText(messaggio));
  if (scriviNelLog) {
    try {
      corvale::ScriviLog("LeggiDb - Errore - " + messaggio);
    } catch (const corvale::Exception&) {
      // The box already told what happened; a log that cannot be written
      // since then has nothing to add.
    }
  }
  return kErrore;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const std::string codePage = corvale::LocaleCodePage();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string testo;
    if (!corvale::ToUtf8(argv[i], codePage, testo)) testo = argv[i];
    args.push_back(testo);
  }

  const std::string primo = corvale::TFrmCorvale::PrimoArgomento(args);
  if (primo == "--help" || primo == "-h") {
    std::fputs(kUso, stdout);
    return kCompletato;
  }
  if (primo == "--version") {
    std::printf("corvale %s\n", CORVALE_VERSION);
    return kCompletato;
  }

  try {
    corvale::TFrmCorvale FrmCorvale;
    FrmCorvale.FormCreate();
    corvale::TDataMod DataMod;
    FrmCorvale.Timer1Timer(args, DataMod);
    return DataMod.StatementRejected() ? kComandoRifiutato : kCompletato;
  } catch (const corvale::EInOutError& e) {
    return Errore(e.Message(), false);
  } catch (const corvale::Exception& e) {
    return Errore(e.Message(), true);
  } catch (const std::exception& e) {
    return Errore(e.what(), true);
  }
}
