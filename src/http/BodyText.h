#pragma once
// The text of a reply body, decoded by the character set its Content-Type names.

#include <string>
#include <string_view>

namespace corvale::http {

// The "charset" parameter of a Content-Type value, without quotes; "" when
// there is none.
std::string CharsetOf(std::string_view contentType);

// `body` decoded to UTF-8 by `charset` (UTF-8, US-ASCII, ISO-8859-1 or any
// other the system's converter knows, bytes that do not decode becoming
// "?"); with no charset or one the system does not know, each byte is the
// character of the same code (ISO-8859-1).
std::string BodyText(std::string_view body, const std::string& charset);

}  // namespace corvale::http
