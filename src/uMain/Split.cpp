#include "uMain/Split.h"

namespace corvale {

TStringArray Split(std::string_view Expression, std::string_view Delimiter) {
  TStringArray result;
  std::size_t p = 0;
  // The loop body runs at least once, so an empty text still yields one element.
  do {
    std::size_t found = Delimiter.empty() ? std::string_view::npos : Expression.find(Delimiter, p);
    std::string_view element =
        found == std::string_view::npos ? Expression.substr(p) : Expression.substr(p, found - p);
    result.emplace_back(element);
    p += element.size() + Delimiter.size();
  } while (p < Expression.size());
  return result;
}

}  // namespace corvale
