/*
 * Builds the run log's file errors from a family code and turns them into the line that standard
 * error shows. InOutErrorFromCode gives codes 2 to 5 their own texts and passes every other code
 * to UnnamedInOutError. InOutErrorShown then adds the file name and the system's words to the
 * message.
 */
#include "rtl/InOutError.h"

namespace corvale {

EInOutError InOutErrorFromCode(int code, const std::string& fullName, const std::string& why) {
  switch (code) {
    case kFileNotFound:
      return EInOutError(code, "The specified file was not found", fullName, why);
    case kInvalidFileName:
      return EInOutError(code, "Invalid file name - " + fullName, fullName, why);
    case kTooManyOpenFiles:
      return EInOutError(code, "Too many open files", fullName, why);
    case kFileAccessDenied:
      return EInOutError(code, "File access denied", fullName, why);
    default:
      return UnnamedInOutError(code, fullName, why);
  }
}

EInOutError UnnamedInOutError(int code, const std::string& fullName, const std::string& why) {
  return EInOutError(code, "I/O error " + std::to_string(code), fullName, why);
}

std::string InOutErrorShown(const EInOutError& e) {
  std::string shown = e.Message();
  // "Invalid file name - <name>" names it already.
  if (!e.File().empty() && !shown.ends_with(e.File())) shown += ". " + e.File();
  // ": " follows a file name and ". " the bare message. Code 3 with why "No such file" gives
  // "Invalid file name - /x: No such file".
  if (!e.Why().empty()) shown += (e.File().empty() ? ". " : ": ") + e.Why();
  return shown;
}

}  // namespace corvale
