#pragma once
// The database error family. The statement box prints ClassName(), so the
// names are part of what a user sees: "EUniError error <server message>".

#include "rtl/Exception.h"

namespace corvale {

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EDatabaseError"; }
};

class EDAError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
  const char* ClassName() const override { return "EDAError"; }
};

// Every failure reported while connecting, querying or executing: the
// server's primary message alone, or the client library's own text.
class EUniError : public EDAError {
 public:
  using EDAError::EDAError;
  const char* ClassName() const override { return "EUniError"; }
};

}  // namespace corvale
