#pragma once
// The text of a reply body, decoded by the character set its Content-Type names.

#include <string>
#include <string_view>

namespace corvale::http {

// The "charset" parameter of a Content-Type value, without quotes; "" when
// there is none.
std::string CharsetOf(std::string_view contentType);

// `body` decoded to UTF-8 by `charset` (a name of the table in Charset.h,
// bytes that do not decode becoming "?"); with no charset or one outside the
// table, each byte is the character of the same code (ISO-8859-1).
std::string BodyText(std::string_view body, const std::string& charset);

}  // namespace corvale::http
