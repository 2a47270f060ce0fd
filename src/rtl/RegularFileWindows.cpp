#include <windows.h>

#include "rtl/FileHandleWindows.h"
#include "rtl/RegularFile.h"

namespace corvale {

std::optional<std::string> ReadRegularFile(const std::string& path) {
  // Every sharing mode: a settings file that an editor or an installer holds
  // open is still read, rather than silently giving the defaults.
  FileHandle file(::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return std::nullopt;
  // A pipe, console or device of that name could block or never end.
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::nullopt;

  std::string bytes;
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), buf, sizeof buf, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    bytes.append(buf, got);
  }
  return bytes;
}

}  // namespace corvale
