#include "rtl/MessageBox.h"

#include "rtl/CodePage.h"
#include "rtl/Process.h"

namespace corvale {

void ShowMessage(std::string_view text) {
  // In the locale's code page, like the run log, so that a terminal or a
  // starter reading the line sees the same characters. One write, so that
  // lines of concurrent runs sharing a terminal stay whole.
  WriteStandardError(FromUtf8(AppTitle() + ": " + std::string(text) + "\n", LocaleCodePage()));
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace corvale
