#pragma once
// The user's regional date and time formats. Formatting is a pure function of
// a broken-down time and the patterns, so it can be checked without any
// installed locale; FromLocale() reads the patterns of the process locale.

#include <ctime>
#include <string>

namespace corvale {

struct RegionalFormats {
  char dateSeparator = '/';           // first separator character of D_FMT
  std::string shortDateFormat = "%x";  // strftime pattern of the short date
  std::string longTimeFormat = "%H:%M:%S";  // T_FMT of the locale
  std::string amPm[2] = {"AM", "PM"};

  // The patterns of the process locale (call after setlocale).
  static RegionalFormats FromLocale();
};

// "dd/mm/yyyy" with the regional separator: 03/06/2015 or 03.06.2015.
std::string FormatLogDate(const std::tm& t, const RegionalFormats& f);
// The time in the long time format: 14:05:09, or 2:05:09 PM.
std::string FormatLongTime(const std::tm& t, const RegionalFormats& f);
// The date in the short date format.
std::string FormatShortDate(const std::tm& t, const RegionalFormats& f);

}  // namespace corvale
