/*
 * Turns a socket error number into the post's failure, with a fixed text for three known numbers
 * and the system's description for any other.
 */
#include "http/SocketError.h"

#include <string>

#include "http/PostFailure.h"
#include "rtl/SystemErrorText.h"

namespace corvale::http {

void ThrowSocketError(int code) {
  std::string text;
  switch (code) {
    case kConnectionRefused:
      text = "Connection refused.";
      break;
    case kConnectionTimedOut:
      text = "Connection timed out.";
      break;
    case kHostNotFound:
      text = "Host not found.";
      break;
    default:
      text = SystemErrorText(code);
  }
  // For example, 10061 gives "Socket Error # 10061", then CR LF, then "Connection refused.".
  throw PostFailure("Socket Error # " + std::to_string(code) + "\r\n" + text);
}

}  // namespace corvale::http
