/*
 * Builds the post body from the lines: each gets CR LF, the whole is trimmed, each CR LF pair
 * becomes '&', and SevenBit reduces the result.
 */
#include "http/FormBody.h"

#include <cstddef>
#include <string>
#include <vector>

#include "http/SevenBit.h"
#include "rtl/Text.h"

namespace corvale::http {

std::string FormBody(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // Trimming removes the last line's CR LF, so the body ends without a trailing '&'.
  text = Trim(text);
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      joined += '&';
      ++i;
    } else {
      joined += text[i];
    }
  }
  return SevenBit(joined);
}

}  // namespace corvale::http
