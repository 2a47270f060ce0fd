// No <windows.h> of its own: <winsock2.h> includes it in the way Winsock 2
// needs, as the socket does; <wincrypt.h> needs it first.
#include <winsock2.h>
// (kept apart, so that the order stays)
#include <wincrypt.h>

// wincrypt.h names macros that OpenSSL's headers use as identifiers.
#undef X509_NAME
#undef X509_EXTENSIONS
#undef PKCS7_SIGNER_INFO
#undef OCSP_REQUEST
#undef OCSP_RESPONSE

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

#include "http/TlsRoots.h"

namespace corvale::http {
namespace {

struct StoreCloser {
  void operator()(void* store) const { CertCloseStore(static_cast<HCERTSTORE>(store), 0); }
};
struct X509Freer {
  void operator()(X509* x) const { X509_free(x); }
};

}  // namespace

// The roots Windows trusts (the ROOT system store, the same the system's
// own TLS uses), copied into OpenSSL's store one by one.
std::string AddSystemRoots(X509_STORE* store) {
  std::unique_ptr<void, StoreCloser> roots(CertOpenSystemStoreW(0, L"ROOT"));
  if (!roots) return "the system's root certificate store cannot be opened";
  int added = 0;
  for (PCCERT_CONTEXT cert = CertEnumCertificatesInStore(roots.get(), nullptr); cert != nullptr;
       cert = CertEnumCertificatesInStore(roots.get(), cert)) {
    const unsigned char* der = cert->pbCertEncoded;
    std::unique_ptr<X509, X509Freer> x(
        d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded)));
    // A certificate OpenSSL cannot read, or one already there, is skipped.
    if (x && X509_STORE_add_cert(store, x.get()) == 1) ++added;
  }
  if (added == 0) return "the system's root certificate store holds no certificate";
  return "";
}

}  // namespace corvale::http
