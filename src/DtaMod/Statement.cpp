#include "DtaMod/Statement.h"

#include "rtl/Text.h"

namespace corvale {

Statement& Statement::Sql(SqlText text) {
  paramText_ += text.View();
  displayText_ += text.View();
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
  // The server takes a number without blanks or control characters around
  // it; the logged text keeps the value as received.
  params_.push_back(Trim(value));
  paramText_ += "$" + std::to_string(params_.size()) + "::numeric";
  displayText_ += value;
  return *this;
}

}  // namespace corvale
