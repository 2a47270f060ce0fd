#include <langinfo.h>

#include <ctime>

#include "rtl/CodePage.h"
#include "rtl/Regional.h"

namespace corvale {
namespace {

// A text of the locale (a pattern, a marker, a month name) in UTF-8: the
// locale gives it in its own code page, which need not be UTF-8.
std::string FromLocaleText(const std::string& text) {
  std::string utf8;
  return ToUtf8(text, LocaleCodePage(), utf8) ? utf8 : text;
}

}  // namespace

RegionalFormats RegionalFormats::FromLocale() {
  RegionalFormats f;
  std::string dateFormat = FromLocaleText(nl_langinfo(D_FMT));
  std::string timeFormat = FromLocaleText(nl_langinfo(T_FMT));
  std::string ampmFormat = FromLocaleText(nl_langinfo(T_FMT_AMPM));
  if (ampmFormat.empty()) ampmFormat = "%I:%M:%S %p";
  if (!dateFormat.empty()) {
    f.shortDateFormat = dateFormat;
    f.dateSeparator = DateSeparatorOf(dateFormat);
  }
  if (!timeFormat.empty()) f.longTimeFormat = ExpandR(timeFormat, ampmFormat);
  f.amPm[0] = FromLocaleText(nl_langinfo(AM_STR));
  f.amPm[1] = FromLocaleText(nl_langinfo(PM_STR));
  return f;
}

std::string FormatByLocale(std::string_view conversion, const std::tm& t) {
  const std::string one(conversion);
  char buf[256];
  return FromLocaleText(std::string(buf, std::strftime(buf, sizeof buf, one.c_str(), &t)));
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

}  // namespace corvale
