/*
 * Reads and sets the current user's Windows locale values, and swaps in test date and time formats
 * for a scope, putting the saved values back afterwards.
 */
#include "support/UserLocaleWindows.h"

#include <windows.h>

#include <stdexcept>

#include "rtl/WideTextWindows.h"

namespace corvale::test {
namespace {

std::wstring Get(LCTYPE type) {
  wchar_t buf[128];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, 128);
  if (n <= 0) throw std::runtime_error("GetLocaleInfoEx failed: " + std::to_string(GetLastError()));
  // n counts the terminating null, which the string leaves out.
  return std::wstring(buf, static_cast<std::size_t>(n - 1));
}

void Set(LCTYPE type, const std::wstring& value) {
  if (!SetLocaleInfoW(LOCALE_USER_DEFAULT, type, value.c_str()))
    throw std::runtime_error("SetLocaleInfoW(" + std::to_string(type) +
                             ") failed: " + std::to_string(GetLastError()));
}

}  // namespace

// All six values are read before any is set; the date and time separators are saved as well
// because setting the short date or long time changes them.
UserFormatsSet::UserFormatsSet(const UserFormats& formats)
    // The order in which they are put back: the short date before the date
    // separator, the long time before the time separator, since setting the
    // first sets the second from it.
    : saved_{{LOCALE_SSHORTDATE, Get(LOCALE_SSHORTDATE)},
             {LOCALE_SDATE, Get(LOCALE_SDATE)},
             {LOCALE_STIMEFORMAT, Get(LOCALE_STIMEFORMAT)},
             {LOCALE_STIME, Get(LOCALE_STIME)},
             {LOCALE_S1159, Get(LOCALE_S1159)},
             {LOCALE_S2359, Get(LOCALE_S2359)}} {
  try {
    Set(LOCALE_SSHORTDATE, WideFromUtf8(formats.shortDate));
    Set(LOCALE_STIMEFORMAT, WideFromUtf8(formats.longTime));
    Set(LOCALE_S1159, WideFromUtf8(formats.am));
    Set(LOCALE_S2359, WideFromUtf8(formats.pm));
  } catch (...) {
    // The destructor does not run when the constructor throws, so a partial change is undone here.
    Restore();
    throw;
  }
}

UserFormatsSet::~UserFormatsSet() { Restore(); }

void UserFormatsSet::Restore() noexcept {
  // Failures are ignored, so restoring never throws.
  for (const Saved& s : saved_) SetLocaleInfoW(LOCALE_USER_DEFAULT, s.type, s.value.c_str());
}

void SetUserLocaleValue(unsigned long type, const std::string& utf8) {
  Set(type, WideFromUtf8(utf8));
}

std::string UserLocaleValue(unsigned long type) {
  const std::wstring value = Get(type);
  return Utf8FromWide(value);
}

}  // namespace corvale::test
