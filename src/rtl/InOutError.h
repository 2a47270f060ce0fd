#pragma once
// File failures of the run log, carrying the system's error code of the
// original platform (2, 3, 4, 5 or any other) and its message.

#include <string>
#include <utility>

#include "rtl/Exception.h"

namespace corvale {

// Message() is the family's text, which the run log and the tills' starters
// know; File() and Why() say where and, in the system's own words, why, for
// the people who must mend it.
class EInOutError : public Exception {
 public:
  EInOutError(int code, const std::string& message, std::string file = "", std::string why = "")
      : Exception(message), code_(code), file_(std::move(file)), why_(std::move(why)) {}
  const char* ClassName() const override { return "EInOutError"; }
  int ErrorCode() const { return code_; }
  const std::string& File() const { return file_; }  // its full name; "" when not known
  const std::string& Why() const { return why_; }    // "" when not known

 private:
  int code_;
  std::string file_;
  std::string why_;
};

// What standard error shows: the family's text, then the file's full name
// and the system's words when known, "File access denied. /shop/corvale.log:
// Permission denied".
std::string InOutErrorShown(const EInOutError& e);

// The family's codes that have a text of their own: Windows' own numbers
// for these failures, which the original showed.
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFileName = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kFileAccessDenied = 5;

// The error for a code of the family about `fullName` (InOutError.cpp, the
// same on every system): 2 "The specified file was not found"; 3 "Invalid
// file name - <fullName>"; 4 "Too many open files"; 5 "File access denied";
// any other n "I/O error <n>". Windows' own codes (GetLastError) are the
// family's: 32 another process holds the file, 112 the disk is full, ...
// `why` is the system's own description of the failure.
EInOutError InOutErrorFromCode(int code, const std::string& fullName, const std::string& why);

// "I/O error <code>" with `code` kept, whatever its number: a failure the
// family has no text for (on Linux an errno, which may be 2 to 5 as well:
// EIO is 5).
EInOutError UnnamedInOutError(int code, const std::string& fullName, const std::string& why);

}  // namespace corvale
