#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/FileDescriptorPosix.h"
#include "rtl/InOutErrorPosix.h"
#include "uBaseIni/AppendLogLine.h"
#include "uBaseIni/LogLock.h"

namespace corvale {
namespace {

// The folder a file of `path` is made in: "." for a bare name.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the folder `path` would be created in is missing: gone from its
// parent (a current directory that was removed still answers stat, with no
// links left) or not there at all.
bool FolderMissing(const std::string& path) {
  struct stat st;
  return stat(FolderOf(path).c_str(), &st) != 0 || st.st_nlink == 0;
}

// How the log is opened: never through a symbolic link, and without
// waiting (a FIFO or a device that would block the open is then refused
// by the check that follows instead of holding the till).
constexpr int kOpenFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;

FileDescriptor OpenOnce(const std::string& path, int flags) {
  int raw;
  do {
    raw = open(path.c_str(), flags, 0666);
  } while (raw < 0 && errno == EINTR);
  return FileDescriptor(raw);
}

// Opens the log as a run does; `create` says whether a missing one is made.
// A new one is made exclusively, so that the name is never followed to a
// file someone else put there meanwhile: a name that appears in between is
// opened as found (and checked like any other).
// An invalid descriptor, with errno set, when it cannot be opened.
FileDescriptor OpenLog(const std::string& path, bool create) {
  FileDescriptor found = OpenOnce(path, kOpenFlags);
  if (found.Valid() || errno != ENOENT || !create) return found;
  FileDescriptor made = OpenOnce(path, kOpenFlags | O_CREAT | O_EXCL);
  if (made.Valid() || errno != EEXIST) return made;
  return OpenOnce(path, kOpenFlags);
}

[[noreturn]] void Fail(int err, const std::string& fullName, const std::string& why = "") {
  throw InOutErrorFromErrno(err, fullName, false, why);
}

// The current folder may be shared with other accounts, and a run may be
// root's: the log is used only when it is a regular file of its own, never
// a link to another file (symbolic or hard), a FIFO, a device or a folder,
// so that the trim and the write can touch nothing but the log. Anything
// else is refused as access denied.
FileDescriptor OpenOwnLog(const std::string& path, const std::string& fullName, bool create) {
  FileDescriptor fd = OpenLog(path, create);
  if (!fd.Valid()) {
    const int err = errno;
    if (err == ELOOP) Fail(EACCES, fullName, "a symbolic link, which is never followed");
    throw InOutErrorFromErrno(err, fullName, err == ENOENT && FolderMissing(path));
  }
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) Fail(errno, fullName);
  if (S_ISDIR(st.st_mode)) Fail(EACCES, fullName, "a folder");
  if (!S_ISREG(st.st_mode)) Fail(EACCES, fullName, "not a regular file");
  if (st.st_nlink != 1) Fail(EACCES, fullName, "a file with hard links to it");
  return fd;
}

// Takes the exclusive lock, waiting kLogLockWait at most: past that, whoever
// holds it (any account that may open the log can) is not let hold the run.
void LockLog(const FileDescriptor& fd, const std::string& fullName) {
  const bool locked = WaitForLogLock([&] {
    for (;;) {
      if (flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return true;
      if (errno == EWOULDBLOCK) return false;
      if (errno != EINTR) Fail(errno, fullName);
    }
  });
  if (!locked) Fail(EWOULDBLOCK, fullName, "locked by another program for over 5 seconds");
}

// Cuts the file where CtrlZCut says, reading its last kCtrlZWindow bytes.
void CutAtCtrlZ(const FileDescriptor& fd, const std::string& fullName) {
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) Fail(errno, fullName);
  constexpr auto kWindow = static_cast<off_t>(kCtrlZWindow);
  const off_t start = st.st_size > kWindow ? st.st_size - kWindow : 0;
  char tail[kCtrlZWindow];
  std::size_t have = 0;
  const auto want = static_cast<std::size_t>(st.st_size - start);
  while (have < want) {
    ssize_t n = pread(fd.Get(), tail + have, want - have, start + static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, fullName);
    if (n == 0) break;  // the file shrank meanwhile (written by a program that does not lock)
    have += static_cast<std::size_t>(n);
  }
  const std::optional<std::size_t> cut = CtrlZCut(std::string_view(tail, have));
  if (!cut) return;
  while (ftruncate(fd.Get(), start + static_cast<off_t>(*cut)) != 0)
    if (errno != EINTR) Fail(errno, fullName);
}

void WriteAll(const FileDescriptor& fd, std::string_view bytes, const std::string& fullName) {
  while (!bytes.empty()) {
    ssize_t n = write(fd.Get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, fullName);
    if (n == 0) Fail(EIO, fullName);  // no progress and no reason: do not spin
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void AppendLogLine(const std::string& path, const std::string& fullName, std::string_view line) {
  // O_APPEND puts every write at the end even after the Ctrl-Z cut; the
  // mode leaves the file's rights to the umask, as any new text file.
  FileDescriptor fd = OpenOwnLog(path, fullName, true);

  // Held until the close: concurrent runs then add whole lines one after
  // the other, and none trims what another is writing.
  LockLog(fd, fullName);

  CutAtCtrlZ(fd, fullName);
  std::string bytes(line);
  bytes += "\r\n";
  WriteAll(fd, bytes, fullName);
  if (int err = fd.Close(); err != 0) Fail(err, fullName);
}

void CheckAppendable(const std::string& path, const std::string& fullName) {
  try {
    OpenOwnLog(path, fullName, false);
    return;
  } catch (const EInOutError& e) {
    if (e.ErrorCode() != kFileNotFound) throw;
  }
  // A run would make the file: the folder must let this account add one,
  // asked with the rights an open would use.
  if (faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
  Fail(errno, fullName);
}

}  // namespace corvale
