/*
 * Finds the charset parameter of a Content-Type value and decodes a reply body with it, reading
 * each byte as ISO-8859-1 when the name is absent or not in the table.
 */
#include "http/BodyText.h"

#include <cstddef>

#include "http/Charset.h"
#include "rtl/Text.h"

namespace corvale::http {

std::string CharsetOf(std::string_view contentType) {
  std::size_t pos = contentType.find(';');
  while (pos != std::string_view::npos) {
    const std::size_t next = contentType.find(';', pos + 1);
    // On the last parameter next is npos, so next - pos - 1 wraps to a huge count, and substr
    // clamps that to the rest of the value.
    const std::string param = Trim(contentType.substr(pos + 1, next - pos - 1));
    const std::size_t eq = param.find('=');
    if (eq != std::string::npos && SameTextAscii(Trim(param.substr(0, eq)), "charset")) {
      std::string value = Trim(param.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return value;
    }
    pos = next;
  }
  return "";
}

std::string BodyText(std::string_view body, const std::string& charset) {
  std::string text;
  if (CharsetToUtf8(body, charset, text)) return text;
  return Latin1ToUtf8(body);
}

}  // namespace corvale::http
