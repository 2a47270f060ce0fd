#include <algorithm>

#include "DtaMod/DtaMod.h"
#include "rtl/Text.h"

namespace corvale {
namespace {

// Field names from the server's column names: a name already given to an
// earlier field gets "_1", "_2", … in select order, skipping any candidate
// that names another field (given earlier, or coming later from the server).
// Names compare without regard to case.
std::vector<std::string> FieldNames(const std::vector<std::string>& columns) {
  std::vector<std::string> names;
  names.reserve(columns.size());
  auto namesAnother = [&](const std::string& candidate, std::size_t position) {
    auto same = [&](const std::string& n) { return SameTextAscii(n, candidate); };
    return std::any_of(names.begin(), names.end(), same) ||
           std::any_of(columns.begin() + static_cast<std::ptrdiff_t>(position) + 1, columns.end(),
                       same);
  };
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string& column = columns[i];
    bool taken = std::any_of(names.begin(), names.end(),
                             [&](const std::string& n) { return SameTextAscii(n, column); });
    std::string name = column;
    for (int counter = 1; taken; ++counter) {
      name = column + "_" + std::to_string(counter);
      taken = namesAnother(name, i);
    }
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

TQuery::TQuery(std::string componentName) : component_(std::move(componentName)) {}

int TQuery::RecordCount() const { return static_cast<int>(rows_.size()); }

int TQuery::FieldCount() const { return static_cast<int>(names_.size()); }

TField TQuery::FieldAt(std::size_t index) const {
  // Without a row there is no current record: every field reads as NULL.
  if (rows_.empty()) return TField(names_[index], "", true);
  const std::optional<std::string>& value = rows_.front()[index];
  return TField(names_[index], value.value_or(""), !value.has_value());
}

TField TQuery::FieldByName(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (SameTextAscii(names_[i], name)) return FieldAt(i);
  throw EDatabaseError(component_ + ": Field '" + std::string(name) + "' not found");
}

TField TQuery::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) throw EArgumentOutOfRangeException();
  return FieldAt(static_cast<std::size_t>(index));
}

void TQuery::Close() {
  names_.clear();
  rows_.clear();
}

void TQuery::Load(const std::vector<std::string>& columns, std::vector<Row> rows) {
  names_ = FieldNames(columns);
  rows_ = std::move(rows);
}

}  // namespace corvale
