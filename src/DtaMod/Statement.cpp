#include "DtaMod/Statement.h"

namespace corvale {

Statement& Statement::Sql(std::string_view text) {
  paramText_ += text;
  displayText_ += text;
  return *this;
}

Statement& Statement::Text(std::string_view value) {
  params_.emplace_back(value);
  paramText_ += "$" + std::to_string(params_.size());
  displayText_ += '\'';
  for (char c : value) {
    if (c == '\'') displayText_ += '\'';
    displayText_ += c;
  }
  displayText_ += '\'';
  return *this;
}

Statement& Statement::Number(std::string_view value) {
  params_.emplace_back(value);
  paramText_ += "$" + std::to_string(params_.size()) + "::numeric";
  displayText_ += value;
  return *this;
}

}  // namespace corvale
