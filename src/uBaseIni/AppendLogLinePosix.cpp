#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/FileDescriptor.h"
#include "rtl/InOutError.h"
#include "uBaseIni/ScriviLog.h"

namespace corvale {
namespace {

// Where a file left by DOS-era tools marks its end.
constexpr char kCtrlZ = 26;
// How far back from the end a Ctrl-Z is looked for.
constexpr off_t kCtrlZWindow = 128;

// Whether the folder `path` would be created in is missing: gone from its
// parent (a current directory that was removed still answers stat, with no
// links left) or not there at all.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool FolderMissing(const std::string& path) {
  struct stat st;
  return stat(FolderOf(path).c_str(), &st) != 0 || st.st_nlink == 0;
}

// Opens the log as a run does; `create` says whether a missing one is made.
int OpenLog(const std::string& path, bool create) {
  const int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0);
  int raw;
  do {
    raw = open(path.c_str(), flags, 0666);
  } while (raw < 0 && errno == EINTR);
  return raw;
}

[[noreturn]] void Fail(int err, const std::string& fullName) {
  throw InOutErrorFromErrno(err, fullName, false);
}

// Cuts the file just before the first Ctrl-Z among its last 128 bytes.
void CutAtCtrlZ(int fd, const std::string& fullName) {
  struct stat st;
  if (fstat(fd, &st) != 0) Fail(errno, fullName);
  const off_t start = st.st_size > kCtrlZWindow ? st.st_size - kCtrlZWindow : 0;
  char tail[kCtrlZWindow];
  std::size_t have = 0;
  const auto want = static_cast<std::size_t>(st.st_size - start);
  while (have < want) {
    ssize_t n = pread(fd, tail + have, want - have, start + static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, fullName);
    if (n == 0) break;  // the file shrank meanwhile (written by a program that does not lock)
    have += static_cast<std::size_t>(n);
  }
  for (std::size_t i = 0; i < have; ++i) {
    if (tail[i] == kCtrlZ) {
      while (ftruncate(fd, start + static_cast<off_t>(i)) != 0)
        if (errno != EINTR) Fail(errno, fullName);
      return;
    }
  }
}

void WriteAll(int fd, std::string_view bytes, const std::string& fullName) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, fullName);
    if (n == 0) Fail(EIO, fullName);  // no progress and no reason: do not spin
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void AppendLogLine(const std::string& fullName, std::string_view line) {
  AppendLogLine(fullName, fullName, line);
}

void AppendLogLine(const std::string& path, const std::string& fullName, std::string_view line) {
  // O_APPEND puts every write at the end even after the Ctrl-Z cut; the
  // mode leaves the file's rights to the umask, as any new text file.
  const int raw = OpenLog(path, true);
  if (raw < 0) {
    int err = errno;
    throw InOutErrorFromErrno(err, fullName, err == ENOENT && FolderMissing(path));
  }
  FileDescriptor fd(raw);

  // Held until the close: concurrent runs then add whole lines one after
  // the other, and none trims what another is writing.
  while (flock(fd.Get(), LOCK_EX) != 0)
    if (errno != EINTR) Fail(errno, fullName);

  CutAtCtrlZ(fd.Get(), fullName);
  std::string bytes(line);
  bytes += "\r\n";
  WriteAll(fd.Get(), bytes, fullName);
  if (int err = fd.Close(); err != 0) Fail(err, fullName);
}

void CheckAppendable(const std::string& path, const std::string& fullName) {
  FileDescriptor fd(OpenLog(path, false));
  if (fd.Valid()) return;
  int err = errno;
  if (err == ENOENT) {
    if (FolderMissing(path)) throw InOutErrorFromErrno(err, fullName, true);
    // A run would make the file: the folder must let this account add one,
    // asked with the rights an open would use.
    if (faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
    err = errno;
  }
  Fail(err, fullName);
}

}  // namespace corvale
