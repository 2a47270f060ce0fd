#pragma once
// UTF-8, the program's text, to and from the UTF-16 of the wide ("W") system
// functions, for the Windows files of the build only: wchar_t is a UTF-16
// code unit there, so the conversions are Utf8.h's.

#include <optional>
#include <string>
#include <string_view>

#include "rtl/Utf8.h"

namespace corvale {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is a UTF-16 code unit on Windows");

// `units` as the wide functions take them: the same code units.
inline const wchar_t* WideChars(const std::u16string& units) {
  return reinterpret_cast<const wchar_t*>(units.c_str());
}
inline wchar_t* WideChars(std::u16string& units) {
  return reinterpret_cast<wchar_t*>(units.data());
}

// `utf8` as UTF-16, each byte that starts no character as one "?". For paths
// and the like: "?" is in no file name, so a path that is no UTF-8 names no
// file rather than another one.
inline std::wstring WideFromUtf8(std::string_view utf8) {
  const std::u16string units = Utf16FromUtf8(utf8);
  return std::wstring(units.begin(), units.end());
}

// `utf8` as UTF-16, or nothing when it is not well-formed UTF-8: for a name
// that must reach the system as given or not at all (a host to look up).
inline std::optional<std::wstring> WideFromWellFormedUtf8(std::string_view utf8) {
  if (!IsUtf8(utf8)) return std::nullopt;
  return WideFromUtf8(utf8);
}

// A wide function's text as UTF-8, a surrogate without its partner as "?".
inline std::string Utf8FromWide(std::wstring_view wide) {
  return Utf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace corvale
