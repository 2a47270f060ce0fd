#pragma once
// The system's own words for one of its error codes.

#include <string>

namespace corvale {

// The system's description of error `code` (an errno value on Linux, a
// Windows or Winsock error code on Windows) in UTF-8: on Linux as strerror
// words it, on Windows as a sentence with its full stop, in the language of
// the system.
std::string SystemErrorText(int code);

}  // namespace corvale
