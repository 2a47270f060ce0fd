#include "rtl/MessageBox.h"

#include "rtl/CodePage.h"
#include "rtl/Process.h"
#include "rtl/Text.h"

namespace corvale {

void ShowMessage(std::string_view text) {
  // In the locale's code page, like the run log, so that a terminal or a
  // starter reading the line sees the same characters. One write, so that
  // lines of concurrent runs sharing a terminal stay whole. The text may
  // carry the argument or a server's words: a control character in it would
  // split the line or drive the terminal, so it is written escaped.
  WriteStandardError(FromUtf8(AppTitle() + ": " + EscapeControls(text) + "\n", LocaleCodePage()));
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace corvale
