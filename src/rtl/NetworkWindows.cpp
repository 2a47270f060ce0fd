// No <windows.h> of its own: <winsock2.h> includes it in the way Winsock 2
// needs, without the old Winsock 1 declarations.
#include <winsock2.h>

#include <iterator>
#include <string>

#include "rtl/Network.h"
#include "rtl/WideTextWindows.h"

namespace corvale {
namespace {

// Owns the process's use of Winsock: started before the first socket or
// look-up, cleaned up when the program ends.
class WinsockUse final {
 public:
  WinsockUse() {
    WSADATA data{};
    error_ = WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUse() {
    if (error_ == 0) WSACleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  int Error() const { return error_; }

 private:
  int error_ = 0;
};

}  // namespace

int StartNetwork() {
  // Function-local, so that it starts on first use, once, also when threads
  // race to it, and is cleaned up at exit after everything that used it.
  static const WinsockUse winsock;
  return winsock.Error();
}

std::string NetworkErrorText(int code) {
  wchar_t buffer[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), 0, buffer,
                                static_cast<DWORD>(std::size(buffer)), nullptr);
  // The system's texts end with a line break, sometimes after a blank.
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                        buffer[length - 1] == L' ' || buffer[length - 1] == L'\t'))
    --length;
  std::string text = Utf8FromWide(std::wstring_view(buffer, length));
  if (text.empty()) text = "Unknown error " + std::to_string(code);
  // Shown after the error number as a sentence of its own.
  if (text.back() != '.') text += '.';
  return text;
}

}  // namespace corvale
