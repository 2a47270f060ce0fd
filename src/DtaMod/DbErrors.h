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

// The connection broke while a statement ran: whether the server received
// and carried it out is unknown.
class EConnectionLost : public EUniError {
 public:
  using EUniError::EUniError;
};

// A statement had no answer within its bound and was cancelled.
class EStatementTimeout : public EUniError {
 public:
  using EUniError::EUniError;
};

// The connection broke while the availability change was being committed
// and no server could say afterwards whether the commit was kept.
class ECommitUncertain : public EUniError {
 public:
  using EUniError::EUniError;
};

}  // namespace corvale
