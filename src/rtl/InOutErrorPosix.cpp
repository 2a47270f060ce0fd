#include <cerrno>

#include "rtl/InOutError.h"

namespace corvale {

EInOutError InOutErrorFromErrno(int err, const std::string& fullName, bool missingFolder) {
  switch (err) {
    case ENOENT:
      if (missingFolder) return EInOutError(3, "Invalid file name - " + fullName);
      return EInOutError(2, "The specified file was not found");
    case ENOTDIR:
    case ENAMETOOLONG:
      return EInOutError(3, "Invalid file name - " + fullName);
    case EMFILE:
    case ENFILE:
      return EInOutError(4, "Too many open files");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return EInOutError(5, "File access denied");
    default:
      return EInOutError(err, "I/O error " + std::to_string(err));
  }
}

}  // namespace corvale
