#pragma once
// Ownership of one POSIX file descriptor, for the Linux files of the build
// only; the Windows ones use FileHandleWindows.h.

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace corvale {

// Owns `fd` (or nothing when it is negative) and closes it when it goes.
class FileDescriptor final {
 public:
  explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }

  // Closes now and returns close's errno, 0 when it succeeded. A failed close
  // can mean that written data did not reach the file, so writers check it.
  // EINTR counts as success: Linux has released the descriptor by then.
  int Close() noexcept {
    if (fd_ < 0) return 0;
    int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace corvale
