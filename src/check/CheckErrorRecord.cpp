#include <algorithm>
#include <ctime>
#include <string>

#include "DtaMod/DtaMod.h"
#include "check/Checks.h"
#include "rtl/Regional.h"

namespace corvale::check {
namespace {

// Characters of a UTF-8 text, as a varchar(n) of the server counts them.
std::size_t Characters(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The longest text `format` gives for any day of a year and any hour (month
// and day names, one- and two-digit numbers, both AM/PM words), and one
// example of that length.
template <typename Format>
std::string Longest(Format format) {
  std::string longest;
  // 1 January 2026 was a Thursday.
  for (int day = 0; day < 365; ++day) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_yday = day;
    t.tm_wday = (4 + day) % 7;
    int rest = day;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    while (rest >= kDays[t.tm_mon]) rest -= kDays[t.tm_mon++];
    t.tm_mday = rest + 1;
    t.tm_hour = day % 24;
    t.tm_min = 59;
    t.tm_sec = 59;
    std::string text = format(t);
    if (Characters(text) > Characters(longest)) longest = std::move(text);
  }
  return longest;
}

struct Width {
  bool present = false;
  long characters = 0;  // 0: no limit (text, or no length given)
};

Width ColumnWidth(TDataMod& dataMod, const char* column) {
  TQuery* qry = nullptr;
  // varchar(n) and char(n) keep n + 4 as their type modifier.
  dataMod.DbQry(qry, Statement("select case when a.atttypmod > 4 and a.atttypid in "
                               "('varchar'::regtype, 'bpchar'::regtype) "
                               "then a.atttypmod - 4 else 0 end as larghezza "
                               "from pg_attribute a where a.attrelid = to_regclass('tabweberr') "
                               "and a.attname = ")
                         .Text(column)
                         .Sql(" and not a.attisdropped"));
  Width w;
  if (qry->RecordCount() >= 1) {
    w.present = true;
    w.characters = std::stol(qry->FieldByName("larghezza").AsString());
  }
  qry->Close();
  return w;
}

}  // namespace

void CheckErrorRecord(CheckReport& report, TDataMod& dataMod) {
  const RegionalFormats formats = RegionalFormats::FromLocale();
  struct Column {
    const char* name;
    std::string longest;
  };
  const Column columns[] = {
      {"data", Longest([&](const std::tm& t) { return FormatShortDate(t, formats); })},
      {"ora", Longest([&](const std::tm& t) { return FormatLongTime(t, formats); })},
  };
  for (const Column& c : columns) {
    const Width w = ColumnWidth(dataMod, c.name);
    const long needed = static_cast<long>(Characters(c.longest));
    if (!w.present || w.characters == 0 || w.characters >= needed) continue;
    report.Warn(std::string("table tabweberr: column ") + c.name,
                "holds " + std::to_string(w.characters) + " characters, but this account's " +
                    (c.name == std::string("data") ? "short date" : "long time") +
                    " format writes up to " + std::to_string(needed) + " (\"" + c.longest +
                    "\"): an unconfirmed movement's error record would be rejected",
                std::string("widen it: alter table tabweberr alter column ") + c.name +
                    " type varchar(" + std::to_string(needed) + ")");
  }
}

}  // namespace corvale::check
