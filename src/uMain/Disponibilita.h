#pragma once
// Applying a movement to the shop's availability table tabdisponibile.

#include <functional>

#include "DtaMod/DtaMod.h"
#include "uMain/Movimento.h"

namespace corvale {

// Adds the quantity to the row of the shop and barcode, or inserts the row,
// in one short transaction under an advisory lock on (shop, barcode), so
// concurrent runs for a new item still leave a single row. A change that
// touched no row is checked and tried again, three times in all. A rejected
// statement (also one still touching no row) is rolled back and shown, and
// false returned. `registrato` is called the moment the change is committed
// (or, its answer lost, found committed), before anything else can fail.
// Logs the statement as "LeggiDb - <statement>", then a rejection as
// "LeggiDb - Comando rifiutato - <box text>" or a commit confirmed on a new
// connection as "LeggiDb - Commit confermato dopo la perdita della
// connessione". Throws what the data module throws: a statement not answered
// in time, a commit rolled back or left uncertain (the statement logged first).
bool AggiornaDisponibilita(TDataMod& dataMod, const Movimento& m,
                           const std::function<void()>& registrato);

}  // namespace corvale
