#pragma once
// Applying a movement to the shop's availability table tabdisponibile.

#include "DtaMod/DtaMod.h"
#include "uMain/Movimento.h"

namespace corvale {

// Adds the quantity to the row of the shop and barcode, or inserts the row,
// in one short transaction under an advisory lock on (shop, barcode), so
// concurrent runs for a new item still leave a single row. Logs the
// statement as "LeggiDb - <statement>"; a rejected statement is rolled back,
// shown, and logged again as "LeggiDb - Comando rifiutato - <box text>".
void AggiornaDisponibilita(TDataMod& dataMod, const Movimento& m);

}  // namespace corvale
