#pragma once
// The movement record: the texts a run carries from stage to stage.

#include <string>

#include "rtl/Exception.h"

namespace corvale {

struct Movimento {
  // From the argument "shop~barcode~quantity".
  std::string negozio;    // shop code, matched against codicenegozio
  std::string barcode;    // the full barcode of the item in its size
  std::string qta;        // the quantity exactly as received
  std::string posTaglia;  // characters 11 and 12 of the barcode: the size position
  // Resolved from the shop's tables; empty when a look-up finds nothing.
  std::string area;      // the shop's areageografica
  std::string articolo;  // article code
  std::string cpf;
  std::string colore;      // colour
  std::string tipoTaglia;  // size type code
  std::string taglia;      // size label
};

// A movement argument that cannot be recorded (missing field, bad quantity).
class EMovimentoNonValido : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EMovimentoNonValido"; }
};

}  // namespace corvale
