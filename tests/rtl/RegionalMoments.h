#pragma once
// The moments the regional format tests format, broken down as the run log
// gets the local time.

#include <chrono>
#include <ctime>

namespace corvale {

// The broken-down time of a day, with its day of the week.
inline std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  t.tm_wday = static_cast<int>(std::chrono::weekday(std::chrono::sys_days(date)).c_encoding());
  return t;
}

// A Wednesday afternoon, and a minute past midnight of the same day.
inline const std::tm kAfternoon = At(2015, 6, 3, 14, 5, 9);
inline const std::tm kMidnight = At(2015, 6, 3, 0, 7, 3);

}  // namespace corvale
