#include <windows.h>

#include "rtl/FileHandleWindows.h"
#include "rtl/RegularFile.h"
#include "rtl/WideTextWindows.h"

namespace corvale {
namespace {

// Opens `path` for reading when it is a file on a disk; otherwise the
// handle is closed and `why` tells what stood in the way.
FileHandle OpenRegular(const std::string& path, FileReadability& why) {
  // Every sharing mode: a settings file that an editor or an installer holds
  // open is still read, rather than silently giving the defaults.
  FileHandle file(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
      why = {FileReadability::kMissing, ""};
    else if (err == ERROR_ACCESS_DENIED)
      why = {FileReadability::kUnreadable, "permission denied"};
    else if (err == ERROR_SHARING_VIOLATION)
      why = {FileReadability::kUnreadable, "another program holds it"};
    else
      why = {FileReadability::kUnreadable, "error " + std::to_string(err)};
    return file;
  }
  // A pipe, console or device of that name could block or never end.
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = {FileReadability::kUnreadable, "not a regular file"};
    return FileHandle();
  }
  why = {FileReadability::kReadable, ""};
  return file;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::string& path) {
  FileReadability why;
  FileHandle file = OpenRegular(path, why);
  if (!file.Valid()) return std::nullopt;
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

FileReadability ProbeRegularFile(const std::string& path) {
  FileReadability why;
  OpenRegular(path, why);
  return why;
}

}  // namespace corvale
