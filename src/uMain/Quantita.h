#pragma once

#include <string_view>

namespace corvale {

// A quantity the movement can carry: an optional sign, digits, optionally a
// full stop and more digits, with characters of code 32 or less around it.
bool QuantitaValida(std::string_view qta);

}  // namespace corvale
