// corvale: records one stock movement of a shop, given as the first argument
// "shop~barcode~quantity", and ends. Exit status: 0 the run completed (or
// there was nothing to run), 1 an error ended the run before anything of the
// movement was written, 2 the run completed but a statement was rejected by
// the database, 3 the availability change was committed and then an error
// ended the run, 4 the connection was lost while the change was being
// committed and no server could say afterwards whether it was kept.

#include <string>
#include <vector>

#include "DtaMod/DtaMod.h"
#include "check/Check.h"
#include "rtl/CommandLine.h"
#include "rtl/Exception.h"
#include "rtl/InOutError.h"
#include "rtl/MessageBox.h"
#include "rtl/Process.h"
#include "uBaseIni/ScriviLog.h"
#include "uMain/FrmCorvale.h"

namespace {

constexpr int kCompletato = 0;
constexpr int kErrore = 1;
constexpr int kComandoRifiutato = 2;
constexpr int kErroreDopoRegistrazione = 3;
constexpr int kForseRegistrato = 4;

const char kUso[] =
    "Usage: corvale SHOP~BARCODE~QUANTITY[~]\n"
    "       corvale --check\n"
    "\n"
    "Records one stock movement: adds QUANTITY to the shop's availability of the\n"
    "item BARCODE and, when the item's colour variant is marked for it, reports the\n"
    "movement to the stock web service. Settings are read from Corvale.ini beside\n"
    "the program; every step is appended to corvale.log in the current directory.\n"
    "\n"
    "Exit status:\n"
    "  0  done (or no movement given)\n"
    "  1  an error ended the run before anything of the movement was written:\n"
    "     the movement may be given again\n"
    "  2  done, but the database rejected a statement (see standard error and the log)\n"
    "  3  the movement was recorded, then an error ended the run (its report to the\n"
    "     web service or its error record may be missing): do not give it again\n"
    "  4  the connection to the database was lost while the movement was being\n"
    "     recorded and no server could tell afterwards whether it was: it may be\n"
    "     recorded; check before giving it again\n"
    "\n"
    "      --check    tell whether a movement would go through here, recording none:\n"
    "                 the settings, the database and the shop tables, the web service\n"
    "                 and the run log, a line each; exit status 0 when all work, else 1\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n";

// An error that ended the run: the error box on standard error, and a line
// in the run log so the log shows every run that did not complete.
void Errore(const std::string& messaggio, bool scriviNelLog) {
  corvale::ShowMessage(corvale::ErrorBoxText(messaggio));
  if (scriviNelLog) {
    try {
      corvale::ScriviLog("LeggiDb - Errore - " + messaggio);
    } catch (const corvale::Exception&) {
      // The box already told what happened; a log that cannot be written
      // since then has nothing to add.
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything can crash or load a DLL.
  corvale::ProtectProcess();
  corvale::PrepareStandardStreams();
  corvale::ExePath();  // the program file's name as started, whatever happens to it later
  corvale::UseLocaleWithUntranslatedMessages();
  // Only Corvale.ini decides the database connection, of a run and of
  // --check alike: the client library would take every option not given it
  // from a PG* variable (PGPASSWORD for an empty password, PGOPTIONS,
  // PGSERVICE, PGTZ and the like). Once, before anything connects.
  corvale::RemoveEnvironmentVariables("PG");
  const std::vector<corvale::Argument> args = corvale::CommandLineArguments(argc, argv);

  const std::string opzione = corvale::OptionOf(corvale::TFrmCorvale::PrimoArgomento(args).text);
  if (opzione == "--help") {
    corvale::WriteStandardOutput(kUso);
    return kCompletato;
  }
  if (opzione == "--check") {
    try {
      return corvale::check::RunCheck();
    } catch (const std::exception& e) {
      // Each check reports its own failures; this is the machine failing.
      corvale::ShowMessage(corvale::ErrorBoxText(e.what()));
      return kErrore;
    }
  }
  if (opzione == "--version") {
    corvale::WriteStandardOutput(std::string("corvale ") + CORVALE_VERSION + "\n");
    return kCompletato;
  }

  corvale::TFrmCorvale FrmCorvale;
  try {
    FrmCorvale.FormCreate();
    corvale::TDataMod DataMod;
    FrmCorvale.Timer1Timer(args, DataMod);
    return DataMod.StatementRejected() ? kComandoRifiutato : kCompletato;
  } catch (const corvale::ECommitUncertain& e) {
    Errore(e.Message(), true);
    return kForseRegistrato;
  } catch (const corvale::EInOutError& e) {
    // The log itself failed, so only standard error can say where and why.
    Errore(corvale::InOutErrorShown(e), false);
  } catch (const corvale::Exception& e) {
    Errore(e.Message(), true);
  } catch (const std::exception& e) {
    Errore(e.what(), true);
  }
  return FrmCorvale.MovimentoRegistrato() ? kErroreDopoRegistrazione : kErrore;
}
