#pragma once
// Applying a movement to the shop's availability table tabdisponibile.

#include <functional>

#include "DtaMod/DtaMod.h"
#include "uMain/Movimento.h"

namespace corvale {

// Adds the quantity to the row of the shop and barcode, or inserts the row,
// in one short transaction under an advisory lock on (shop, barcode), so
// concurrent runs for a new item still leave a single row. A rejected
// statement is rolled back and shown. `registrato` is called the moment the
// change is committed, before anything else can fail. Then logs the
// statement as "LeggiDb - <statement>", and a rejection again as
// "LeggiDb - Comando rifiutato - <box text>".
void AggiornaDisponibilita(TDataMod& dataMod, const Movimento& m,
                           const std::function<void()>& registrato);

}  // namespace corvale
