#include "rtl/InOutError.h"

namespace corvale {

EInOutError InOutErrorFromCode(int code, const std::string& fullName) {
  switch (code) {
    case kFileNotFound:
      return EInOutError(code, "The specified file was not found");
    case kInvalidFileName:
      return EInOutError(code, "Invalid file name - " + fullName);
    case kTooManyOpenFiles:
      return EInOutError(code, "Too many open files");
    case kFileAccessDenied:
      return EInOutError(code, "File access denied");
    default:
      return UnnamedInOutError(code);
  }
}

EInOutError UnnamedInOutError(int code) {
  return EInOutError(code, "I/O error " + std::to_string(code));
}

}  // namespace corvale
