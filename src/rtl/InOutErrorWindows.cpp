#include "rtl/InOutError.h"

namespace corvale {

EInOutError InOutErrorFromCode(int code, const std::string& fullName) {
  // Windows' codes are the family's own numbering: no mapping, only the
  // messages of the four codes that have their own text.
  switch (code) {
    case 2:
      return EInOutError(code, "The specified file was not found");
    case 3:
      return EInOutError(code, "Invalid file name - " + fullName);
    case 4:
      return EInOutError(code, "Too many open files");
    case 5:
      return EInOutError(code, "File access denied");
    default:
      return EInOutError(code, "I/O error " + std::to_string(code));
  }
}

}  // namespace corvale
