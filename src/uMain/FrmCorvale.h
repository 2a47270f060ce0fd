#pragma once
// The main form: it loads the settings when created and performs the single
// run of the process with the movement argument.

#include <string>
#include <vector>

#include "DtaMod/DtaMod.h"
#include "rtl/CommandLine.h"

namespace corvale {

class TFrmCorvale {
 public:
  // Loads the settings (Corvale.ini beside the program).
  void FormCreate();

  // The single run: takes the first argument that is not exactly empty
  // (`args` excludes the program name) and, unless it is blank, records the
  // movement through LeggiDb. Errors escape to the caller, which reports them.
  void Timer1Timer(const std::vector<Argument>& args, TDataMod& DataMod);

  // Records one movement "shop~barcode~quantity[~…]" from end to end and
  // closes the connection, which stays open only when the run stops early
  // (an item without size type, an error) until DataMod goes. Throws what a
  // stage throws; an argument without three fields, with a quantity that is
  // not a number, or that was not text in the locale's code page throws
  // EMovimentoNonValido before anything is looked up.
  void LeggiDb(const std::string& Value, TDataMod& DataMod);

  // One post of ParametriPost to Url; the reply text or a failure text.
  std::string FaiPost();

  // True once this run's availability change is committed: an error after
  // that must not be taken for a movement that was not recorded.
  bool MovimentoRegistrato() const { return registrato_; }

  // The argument the run takes: the first element of `args` that is not
  // exactly empty (an empty one when there is none).
  static Argument PrimoArgomento(const std::vector<Argument>& args);

 private:
  bool argomentoLeggibile_ = true;
  bool registrato_ = false;
};

}  // namespace corvale
