#pragma once
// The body of the form post.

#include <string>
#include <vector>

namespace corvale::http {

// The body: the lines each followed by CR LF, trimmed of characters of code
// 32 or less at both ends, CR LF turned to "&", nothing percent-encoded;
// every character above 127 sent as one "?" per UTF-16 code unit, and every
// byte that is not valid UTF-8 as one "?".
std::string FormBody(const std::vector<std::string>& lines);

}  // namespace corvale::http
