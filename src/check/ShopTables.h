#pragma once
// What a run does with each table of the shop's database, as the check
// weighs it against the user's rights. Kept beside the statements by hand;
// a test runs every movement as a role granted exactly this and nothing
// more, so a column that a statement starts to use and that is missing here
// fails it.

#include <vector>

namespace corvale::check {

// One shop table: the columns a run reads ("*": all of them), inserts and
// updates, and any other it names (in a where clause or as a field of
// "select *").
struct TableUse {
  const char* table;
  std::vector<const char*> reads;
  std::vector<const char*> inserts;
  std::vector<const char*> updates;
  std::vector<const char*> alsoNamed;
  // Only the record of an unconfirmed report is at stake, not the movement.
  bool reportOnly = false;
};

const std::vector<TableUse>& ShopTables();

}  // namespace corvale::check
