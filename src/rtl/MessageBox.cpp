#include "rtl/MessageBox.h"

#include <unistd.h>

#include "rtl/Process.h"

namespace corvale {

void ShowMessage(std::string_view text) {
  std::string line = AppTitle() + ": " + std::string(text) + "\n";
  // One write, so that lines of concurrent runs sharing a terminal stay whole.
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace corvale
