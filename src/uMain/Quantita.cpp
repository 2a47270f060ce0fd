/*
 * Accepts a trimmed quantity by walking one index through sign, digits and an optional fraction,
 * and needs the whole text consumed.
 */
#include "uMain/Quantita.h"

#include <string>

#include "rtl/Text.h"

namespace corvale {

bool QuantitaValida(std::string_view qta) {
  std::string s = Trim(qta);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  auto cifre = [&] {
    std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
  };
  if (!cifre()) return false;
  // A full stop must be followed by digits, so "5." fails.
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!cifre()) return false;
  }
  return i == s.size();
}

}  // namespace corvale
