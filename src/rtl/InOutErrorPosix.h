#pragma once
// The run log's file errors from errno, for the Linux files of the build only.

#include <string>

#include "rtl/InOutError.h"

namespace corvale {

// Maps errno of a failed file operation on `fullName` to the family: ENOENT
// on the file 2; a missing folder, ENOTDIR or ENAMETOOLONG 3; EMFILE/ENFILE
// 4; EACCES, EPERM, EROFS, EISDIR 5; anything else UnnamedInOutError(errno).
// `missingFolder` tells ENOENT of the folder from ENOENT of the file. `why`
// says what went wrong where errno alone would mislead; empty, errno's words.
EInOutError InOutErrorFromErrno(int err, const std::string& fullName, bool missingFolder,
                                const std::string& why = "");

}  // namespace corvale
