#include "http/BodyText.h"

#include <cstddef>

#include "rtl/CodePage.h"
#include "rtl/Text.h"

namespace corvale::http {
namespace {

// Only plain names reach the converter: the reply must not be able to pass
// it options such as "//IGNORE" or "//TRANSLIT".
bool PlainCharsetName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string CharsetOf(std::string_view contentType) {
  std::size_t pos = contentType.find(';');
  while (pos != std::string_view::npos) {
    const std::size_t next = contentType.find(';', pos + 1);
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
  if (PlainCharsetName(charset) && ToUtf8(body, charset, text)) return text;
  // Every byte is a character of ISO-8859-1 (the converter has it built in),
  // so this cannot fail.
  ToUtf8(body, "ISO-8859-1", text);
  return text;
}

}  // namespace corvale::http
