#pragma once
// The system's trust store, loaded into OpenSSL's certificate store: the
// part of TLS that differs between the systems (TlsRootsPosix.cpp,
// TlsRootsWindows.cpp).

#include <openssl/types.h>

#include <string>

namespace corvale::http {

// Adds the system's trusted roots to `store`. Returns an empty text, or what
// went wrong.
std::string AddSystemRoots(X509_STORE* store);

}  // namespace corvale::http
