#pragma once
// File failures of the run log, carrying the system's error code of the
// original platform (2, 3, 4, 5 or any other) and its message.

#include <string>

#include "rtl/Exception.h"

namespace corvale {

class EInOutError : public Exception {
 public:
  EInOutError(int code, const std::string& message) : Exception(message), code_(code) {}
  const char* ClassName() const override { return "EInOutError"; }
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

// Linux (InOutErrorPosix.cpp): maps errno of a failed file operation on
// `fullName` to the error family: ENOENT on the file 2 "The specified file was
// not found"; a missing folder, ENOTDIR or ENAMETOOLONG 3 "Invalid file name -
// <fullName>"; EMFILE/ENFILE 4 "Too many open files"; EACCES, EPERM, EROFS,
// EISDIR 5 "File access denied"; anything else "I/O error <errno>".
// `missingFolder` tells ENOENT of the folder from ENOENT of the file.
EInOutError InOutErrorFromErrno(int err, const std::string& fullName, bool missingFolder);

// Windows (InOutErrorWindows.cpp): the error for the system's own error code
// (GetLastError) of a failed file operation on `fullName`, kept as the code:
// 2 "The specified file was not found"; 3 "Invalid file name - <fullName>";
// 4 "Too many open files"; 5 "File access denied"; any other n "I/O error <n>"
// (32 another process holds the file, 112 the disk is full, ...).
EInOutError InOutErrorFromCode(int code, const std::string& fullName);

}  // namespace corvale
