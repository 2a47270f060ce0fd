#pragma once
// The failure model of the program: every error that ends a run is an
// Exception; the frame shows Message() on standard error. ClassName() is part
// of what the statement box prints, so each class reports its own name.

#include <stdexcept>
#include <string>

namespace corvale {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  virtual const char* ClassName() const { return "Exception"; }
  std::string Message() const { return what(); }
};

// A text that is not an integer by the text-to-integer rule.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EConvertError"; }
};

// An index outside a list (a field position outside a result).
class EArgumentOutOfRangeException : public Exception {
 public:
  EArgumentOutOfRangeException() : Exception("Argument out of range") {}
  const char* ClassName() const override { return "EArgumentOutOfRangeException"; }
};

}  // namespace corvale
