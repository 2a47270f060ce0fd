#pragma once
// The 7-bit form of a text that goes on the wire.

#include <string>
#include <string_view>

namespace corvale::http {

// `utf8` as 7-bit bytes: every ASCII byte as it is, every other character as
// one "?" per UTF-16 code unit (two for a character outside the Basic
// Multilingual Plane), every byte that is not part of valid UTF-8 as one "?".
// The result has as many bytes as the text has UTF-16 code units.
std::string SevenBit(std::string_view utf8);

}  // namespace corvale::http
