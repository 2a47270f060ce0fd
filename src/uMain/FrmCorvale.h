#pragma once
// The main form: it loads the settings when created and performs the single
// run of the process with the movement argument.

#include <string>
#include <vector>

#include "DtaMod/DtaMod.h"
#include "uMain/Movimento.h"

namespace corvale {

class TFrmCorvale {
 public:
  // Loads the settings (Corvale.ini beside the program).
  void FormCreate();

  // The single run: takes the first argument that is not exactly empty
  // (`args` excludes the program name) and, unless it is blank, records the
  // movement through LeggiDb. Errors escape to the caller, which reports them.
  void Timer1Timer(const std::vector<std::string>& args, TDataMod& DataMod);

  // Records one movement "shop~barcode~quantity[~…]" from end to end.
  // Returns "LeggiDb - Non connesso al Db" when the database cannot be
  // connected and "" otherwise. Throws what a stage throws; an argument
  // without three fields or with a quantity that is not a number throws
  // EMovimentoNonValido before anything is looked up.
  std::string LeggiDb(const std::string& Value, TDataMod& DataMod);

  // One post of ParametriPost to Url; the reply text or a failure text.
  std::string FaiPost();

  // The argument the run takes: the first element of `args` that is not
  // exactly empty ("" when there is none).
  static std::string PrimoArgomento(const std::vector<std::string>& args);
};

}  // namespace corvale
