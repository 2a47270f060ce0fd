#pragma once
// The bytes of the post's request.

#include <string>
#include <string_view>

#include "http/Url.h"

namespace corvale::http {

// Request line, the seven header lines in their fixed order, the empty line
// and the body, as bytes. The request line and the headers are 7-bit: a
// character above 127 goes out as "?" (one per UTF-16 code unit), and so does
// a control character, which could otherwise end the request line early.
std::string BuildRequest(const Url& url, std::string_view body);

}  // namespace corvale::http
