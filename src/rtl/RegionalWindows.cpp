#include <windows.h>

#include "rtl/Regional.h"
#include "rtl/WideTextWindows.h"

namespace corvale {
namespace {

// A value of the user's locale as UTF-8 ("" when the system has none).
std::string LocaleValue(LCTYPE what) {
  wchar_t buf[128];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buf, 128);
  if (n <= 1) return {};
  return Utf8FromWide(std::wstring_view(buf, static_cast<std::size_t>(n - 1)));
}

}  // namespace

RegionalFormats RegionalFormats::FromLocale() {
  RegionalFormats f;
  const std::string shortDate = LocaleValue(LOCALE_SSHORTDATE);
  const std::string separator = LocaleValue(LOCALE_SDATE);
  const std::string longTime = LocaleValue(LOCALE_STIMEFORMAT);
  if (!shortDate.empty()) f.shortDateFormat = PatternFromPicture(shortDate);
  // The log's date holds one separator character; a longer or non-ASCII
  // one leaves the separator that the short date shows.
  if (separator.size() == 1 && separator[0] > ' ' && separator[0] < 0x7F)
    f.dateSeparator = separator[0];
  else if (!shortDate.empty())
    f.dateSeparator = DateSeparatorOf(f.shortDateFormat);
  if (!longTime.empty()) f.longTimeFormat = PatternFromPicture(longTime);
  f.amPm[0] = LocaleValue(LOCALE_S1159);
  f.amPm[1] = LocaleValue(LOCALE_S2359);
  return f;
}

std::string FormatByLocale(std::string_view conversion, const std::tm& t) {
  // Names of days and months, the only conversions pictures lead to that
  // the shared formatting leaves to the system. Monday is the locale's first.
  const char letter = conversion.empty() ? '\0' : conversion.back();
  const int day = (t.tm_wday + 6) % 7;
  switch (letter) {
    case 'a':
      return LocaleValue(LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>(day));
    case 'A':
      return LocaleValue(LOCALE_SDAYNAME1 + static_cast<LCTYPE>(day));
    case 'b':
      return LocaleValue(LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(t.tm_mon));
    case 'B':
      return LocaleValue(LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(t.tm_mon));
    default:
      return {};
  }
}

std::tm LocalTimeNow() {
  // Windows' own zone: the C run-time's localtime follows a TZ variable,
  // which Unix-like starters (MSYS, Cygwin) set in their own form.
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::tm t{};
  t.tm_year = now.wYear - 1900;
  t.tm_mon = now.wMonth - 1;
  t.tm_mday = now.wDay;
  t.tm_wday = now.wDayOfWeek;
  t.tm_hour = now.wHour;
  t.tm_min = now.wMinute;
  t.tm_sec = now.wSecond;
  t.tm_isdst = -1;
  return t;
}

}  // namespace corvale
