#include <windows.h>

#include <iterator>
#include <string>

#include "rtl/SystemErrorText.h"
#include "rtl/WideTextWindows.h"

namespace corvale {

std::string SystemErrorText(int code) {
  wchar_t buffer[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), 0, buffer,
                                static_cast<DWORD>(std::size(buffer)), nullptr);
  // The system's texts end with a line break, sometimes after a blank.
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                        buffer[length - 1] == L' ' || buffer[length - 1] == L'\t'))
    --length;
  std::string text = Utf8FromWide(std::wstring_view(buffer, length));
  if (text.empty()) text = "Unknown error " + std::to_string(code);
  // Shown after the error number as a sentence of its own.
  if (text.back() != '.') text += '.';
  return text;
}

}  // namespace corvale
