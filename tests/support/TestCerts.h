#pragma once
// Throwaway certificates for the TLS tests, made once per test program by
// scripts/throwaway-certs (the openssl command) into a temporary folder that
// goes with the program: never kept anywhere.

#include <string>

#include "support/HttpPeer.h"

namespace corvale::test {

struct TestCerts {
  std::string dir;
  std::string ca;         // the authority the tests trust (ca.pem)
  std::string otherCa;    // another authority, trusted by nobody
  std::string key;        // the key of every server certificate
  std::string good;       // from ca, for 127.0.0.1 and localhost
  std::string other;      // from the other authority, same names
  std::string expired;    // from ca, same names, expired in 2020
  std::string wrongName;  // from ca, for elsewhere.invalid only

  TlsIdentity Identity(const std::string& cert) const { return {cert, key}; }
};

// Makes them at the first call; throws std::runtime_error when that fails.
const TestCerts& Certs();

}  // namespace corvale::test
