#pragma once
// Reporting a movement to the stock web service: whether to report it, the
// form fields, and the delivery with its retries and error record.

#include <functional>
#include <string>
#include <string_view>

#include "DtaMod/DtaMod.h"
#include "uMain/Movimento.h"

namespace corvale {

// True when the item's colour variant in tabvarcpf is marked for reporting
// (logs "LeggiDb - Trovato TabVarCpf") and Url is set; otherwise logs
// "LeggiDb - Manca l' Url del WebService da chiamare !!!" and returns false.
bool DaNotificare(TDataMod& dataMod, const Movimento& m);

// Creates ParametriPost with the five fields of the movement.
void CreaParametriPost(const Movimento& m);

// True when a reply carries the service's confirmation: "reqCode" found, and
// the three characters ten places after its start read "200".
bool PostConfermato(std::string_view reply);

// Posts through `faiPost` once and up to MaxRetry more times while
// unconfirmed; when none is confirmed, records the movement in tabweberr and
// logs "LeggiDb - Errore Post". Frees ParametriPost at the end.
void ConsegnaPost(TDataMod& dataMod, const Movimento& m,
                  const std::function<std::string()>& faiPost);

}  // namespace corvale
