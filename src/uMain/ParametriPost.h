#pragma once
// The form fields of the stock post, one "name=value" line each. Created by
// the notification decision, sent by every post of the run, freed after the
// last post (and its error record).

#include <optional>
#include <string>
#include <vector>

namespace corvale {

extern std::optional<std::vector<std::string>> ParametriPost;

}  // namespace corvale
