#pragma once
// The system's bundle of trusted roots as a file the database client library
// can read, for a verifying SslMode without SslRootCert.

#include <optional>
#include <string>

namespace corvale {

// The bundle's full name, or nothing where the system keeps its roots in a
// store rather than a file (Windows).
std::optional<std::string> SystemRootFile();

}  // namespace corvale
