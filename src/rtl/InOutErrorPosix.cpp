/*
 * Maps errno from a failed file operation onto the family's codes and texts. When the caller gives
 * no words of its own, errno's system text is used.
 */
#include "rtl/InOutErrorPosix.h"

#include <cerrno>

#include "rtl/SystemErrorText.h"

namespace corvale {

EInOutError InOutErrorFromErrno(int err, const std::string& fullName, bool missingFolder,
                                const std::string& why) {
  const std::string words = why.empty() ? SystemErrorText(err) : why;
  switch (err) {
    case ENOENT:
      // ENOENT gives 3 when the caller found the folder missing, else 2.
      return InOutErrorFromCode(missingFolder ? kInvalidFileName : kFileNotFound, fullName, words);
    case ENOTDIR:
    case ENAMETOOLONG:
      return InOutErrorFromCode(kInvalidFileName, fullName, words);
    case EMFILE:
    case ENFILE:
      return InOutErrorFromCode(kTooManyOpenFiles, fullName, words);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return InOutErrorFromCode(kFileAccessDenied, fullName, words);
    default:
      return UnnamedInOutError(err, fullName, words);
  }
}

}  // namespace corvale
