#include <openssl/x509.h>

#include "DtaMod/SystemRoots.h"

namespace corvale {

// OpenSSL's built-in default file (on Debian /usr/lib/ssl/cert.pem, the
// bundle of ca-certificates), never the SSL_CERT_FILE variable: only
// Corvale.ini decides.
std::optional<std::string> SystemRootFile() { return std::string(X509_get_default_cert_file()); }

}  // namespace corvale
