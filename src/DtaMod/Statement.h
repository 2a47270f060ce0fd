#pragma once
// A statement built from pieces: fixed SQL text, text values and numeric
// values. The same pieces give the text that is executed, where every value
// is a parameter ($1, $2, …; numbers as $n::numeric), and the text that is
// logged, where text values stand in single quotes with inner quotes doubled
// and numbers stand bare. A value therefore never changes what the statement does.
//
//   Statement s;
//   s.Sql("update tabdisponibile set qta = qta + ").Number(qta)
//    .Sql(" where barcode = ").Text(barcode);
//   s.ParamText()   -> "update tabdisponibile set qta = qta + $1::numeric where barcode = $2"
//   s.DisplayText() -> "update tabdisponibile set qta = qta + 3 where barcode = 'ABCDEFGHIJ04'"

#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// Fixed SQL text. Only a constant (a string literal) converts to it, so no
// value read at run time can become part of what a statement does:
// Statement("... = '" + shop + "'") does not compile.
class SqlText {
 public:
  consteval SqlText(const char* text) : text_(text) {}  // NOLINT: implicit on purpose
  std::string_view View() const { return text_; }

 private:
  std::string_view text_;
};

class Statement {
 public:
  Statement() = default;
  // A statement that starts with fixed text.
  Statement(SqlText sql) { Sql(sql); }  // NOLINT: implicit on purpose

  Statement& Sql(SqlText text);
  Statement& Text(std::string_view value);
  Statement& Number(std::string_view value);

  const std::string& ParamText() const { return paramText_; }
  const std::string& DisplayText() const { return displayText_; }
  const std::vector<std::string>& Params() const { return params_; }

 private:
  std::string paramText_;
  std::string displayText_;
  std::vector<std::string> params_;
};

}  // namespace corvale
