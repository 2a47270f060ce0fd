#pragma once
// The character sets a reply may name, one table for every system, so that a
// reply confirms or not alike wherever Corvale runs.

#include <string>
#include <string_view>
#include <vector>

namespace corvale::http {

// `bytes` decoded to UTF-8 by the character set named `name`, a byte
// sequence that does not decode becoming "?". Names compare without regard
// to case, "-" and "_" ("utf8", "UTF-8" and "Utf_8" are one name). The UTF
// forms are decoded here: UTF-16 and UTF-32 (also UCS-2, UCS-4 and
// "unicode") honour a leading byte-order mark of either order and drop it,
// and read big-endian without one ("unicode", Windows' name for its own
// UTF-16, little-endian); the forms named for an order keep a mark as a
// character. The code pages (US-ASCII, the ISO 8859 parts, the Windows and
// DOS code pages, a few East Asian ones, the EBCDIC pages) go through the
// system's converter. Returns false (and leaves `out` untouched) for a name
// outside the table.
bool CharsetToUtf8(std::string_view bytes, std::string_view name, std::string& out);

// Every name of the table, normalised (upper case, without "-" and "_").
std::vector<std::string> CharsetNames();

// Every byte as the character of the same code (ISO-8859-1): what a body in
// no known character set reads as.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace corvale::http
