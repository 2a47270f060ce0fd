/*
 * Reads a settings file whole on Linux. OpenRegular opens the path and sorts the outcome into
 * missing, unreadable with a reason, or readable. ReadRegularFile reads the open descriptor to its
 * end, and ProbeRegularFile keeps only the verdict, dropping the descriptor at once.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/FileDescriptorPosix.h"
#include "rtl/RegularFile.h"

namespace corvale {
namespace {

// Opens `path` for reading when it is a regular file; otherwise the
// descriptor is closed and `why` tells what stood in the way.
FileDescriptor OpenRegular(const std::string& path, FileReadability& why) {
  // O_NONBLOCK stops open from waiting on a FIFO with no writer. The type is checked afterwards on
  // the descriptor, so the file checked is the one read.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.Valid()) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      why = {FileReadability::kMissing, ""};
    else if (err == EACCES || err == EPERM)
      why = {FileReadability::kUnreadable, "permission denied"};
    else
      why = {FileReadability::kUnreadable, "error " + std::to_string(err)};
    return fd;
  }
  struct stat st;
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = {FileReadability::kUnreadable, "not a regular file"};
    return FileDescriptor(-1);
  }
  why = {FileReadability::kReadable, ""};
  return fd;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::string& path) {
  FileReadability why;
  FileDescriptor fd = OpenRegular(path, why);
  if (!fd.Valid()) return std::nullopt;
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd.Get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A read cut short by a signal is retried; any other failure gives nothing rather than part
      // of the file.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

FileReadability ProbeRegularFile(const std::string& path) {
  FileReadability why;
  OpenRegular(path, why);
  return why;
}

}  // namespace corvale
