#include "rtl/InOutErrorPosix.h"

#include <cerrno>

namespace corvale {

EInOutError InOutErrorFromErrno(int err, const std::string& fullName, bool missingFolder) {
  switch (err) {
    case ENOENT:
      return InOutErrorFromCode(missingFolder ? kInvalidFileName : kFileNotFound, fullName);
    case ENOTDIR:
    case ENAMETOOLONG:
      return InOutErrorFromCode(kInvalidFileName, fullName);
    case EMFILE:
    case ENFILE:
      return InOutErrorFromCode(kTooManyOpenFiles, fullName);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return InOutErrorFromCode(kFileAccessDenied, fullName);
    default:
      return UnnamedInOutError(err);
  }
}

}  // namespace corvale
