#include <openssl/x509_vfy.h>

#include "http/TlsRoots.h"

namespace corvale::http {

// OpenSSL's own default file and folder (on Debian /usr/lib/ssl/cert.pem and
// /usr/lib/ssl/certs, kept by ca-certificates).
std::string AddSystemRoots(X509_STORE* store) {
  if (X509_STORE_set_default_paths(store) != 1) return "the system's trusted roots cannot be read";
  return "";
}

}  // namespace corvale::http
