#pragma once
// The user's regional date and time formats. Formatting is a pure function of
// a broken-down time and the patterns, so it can be checked without any
// installed locale; FromLocale() reads the patterns of the process locale.
//
// Patterns are strftime patterns. These conversions are formatted here:
// %d %e %m %y %Y %C %H %I %k %l %M %S %p %P %T %R %r %D %F %x %X %n %t %%
// (%r, %x and %X as in the C locale), with glibc's "-", "_", "0" and "^"
// flags, a field width and the E and O modifiers (ignored). Any other
// conversion, such as a month name, is left to strftime in the process locale.

#include <ctime>
#include <string>
#include <string_view>

namespace corvale {

struct RegionalFormats {
  char dateSeparator = '/';                 // first separator character of D_FMT
  std::string shortDateFormat = "%x";       // strftime pattern of the short date
  std::string longTimeFormat = "%H:%M:%S";  // T_FMT of the locale
  std::string amPm[2] = {"AM", "PM"};

  // The user's formats. On Linux those of the process locale (call after
  // setlocale): the separator of D_FMT, D_FMT as short date, T_FMT as long
  // time with "%r" replaced by T_FMT_AMPM, and AM_STR/PM_STR, each turned
  // from the locale's code page into UTF-8. On Windows those of the user's
  // locale: LOCALE_SSHORTDATE, LOCALE_SDATE, LOCALE_STIMEFORMAT and the
  // AM/PM words, the pictures turned into patterns.
  static RegionalFormats FromLocale();
};

// The date separator of a D_FMT pattern: the first ASCII character after the
// pattern's first conversion that is neither a letter nor a digit nor part of
// a conversion ("%d.%m.%Y" gives '.'); '/' when there is none.
char DateSeparatorOf(std::string_view dateFormat);

// A Windows date or time picture ("dd/MM/yyyy", "h:mm:ss tt") as a pattern
// of the conversions formatted here: d dd ddd dddd, M MM MMM MMMM, y yy
// yyyy, h hh H HH m mm s ss, t and tt (both the whole AM/PM word); g (the
// era) is dropped; text in single quotes ('' a quote) and any other
// character stand as written.
std::string PatternFromPicture(std::string_view picture);

// `pattern` with every %r conversion replaced by `ampm`.
std::string ExpandR(std::string_view pattern, std::string_view ampm);

// A conversion that the formatting here leaves to the system (a month or day
// name, say), for `t`, in UTF-8.
std::string FormatByLocale(std::string_view conversion, const std::tm& t);

// The current local time, broken down.
std::tm LocalTimeNow();

// "dd/mm/yyyy" with the regional separator: 03/06/2015 or 03.06.2015.
std::string FormatLogDate(const std::tm& t, const RegionalFormats& f);
// The time in the long time format: 14:05:09, or 2:05:09 PM.
std::string FormatLongTime(const std::tm& t, const RegionalFormats& f);
// The date in the short date format.
std::string FormatShortDate(const std::tm& t, const RegionalFormats& f);

}  // namespace corvale
