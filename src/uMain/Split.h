#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvale {

using TStringArray = std::vector<std::string>;

// Cuts `Expression` at each occurrence of `Delimiter`. Consecutive delimiters
// give empty elements, a delimiter at the very end adds no empty last
// element, a text without the delimiter (or an empty text) gives one element.
TStringArray Split(std::string_view Expression, std::string_view Delimiter);

}  // namespace corvale
