#pragma once
// Resolving the item of a movement from the shop's tables: the shop's area,
// the article, cpf, colour and size type, and the label of the size.

#include "DtaMod/DtaMod.h"
#include "uMain/Movimento.h"

namespace corvale {

// Fills area, articolo, cpf, colore and tipoTaglia, logging each finding.
// Returns false (after logging "LeggiDb - Non esiste Tipo Taglia") when the
// item has no size type: the movement cannot be recorded. Look-ups that find
// nothing are logged and leave the values empty. Throws on database and log errors.
bool RisolviArticolo(TDataMod& dataMod, Movimento& m);

// Sets taglia from the size type's label at the movement's size position.
// Throws EConvertError when the position is not an integer and
// EArgumentOutOfRangeException when it lies outside 0 to 24.
void RisolviTaglia(TDataMod& dataMod, Movimento& m);

}  // namespace corvale
