#pragma once
// Ownership of one Windows file handle, for the Windows files of the build
// only (it includes <windows.h>); the Linux ones use FileDescriptorPosix.h.

#include <windows.h>

#include <utility>

namespace corvale {

// Owns `handle` (or nothing when it is INVALID_HANDLE_VALUE, what CreateFileW
// returns on failure) and closes it when it goes.
class FileHandle final {
 public:
  explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) noexcept : handle_(handle) {}
  ~FileHandle() {
    if (Valid()) ::CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      if (Valid()) ::CloseHandle(handle_);
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }

  HANDLE Get() const noexcept { return handle_; }
  bool Valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

  // Closes now and returns the system's error code of a failed close, 0 when
  // it succeeded. Written data may not have reached the file when the close
  // fails, so writers check it. The handle is gone either way.
  DWORD Close() noexcept {
    if (!Valid()) return 0;
    return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) ? 0 : ::GetLastError();
  }

 private:
  HANDLE handle_;
};

}  // namespace corvale
