#include <windows.h>

#include <algorithm>
#include <string>

#include "rtl/FileHandleWindows.h"
#include "rtl/InOutError.h"
#include "rtl/SystemErrorText.h"
#include "rtl/Utf8.h"
#include "rtl/WideTextWindows.h"
#include "uBaseIni/AppendLogLine.h"
#include "uBaseIni/LogLock.h"

namespace corvale {
namespace {

// The longest full name the file functions take without the long-path
// prefix (MAX_PATH less the terminating zero).
constexpr std::size_t kMaxFullName = MAX_PATH - 1;
// WriteFile takes a 32-bit count; a line never comes near it, but a longer
// one must not wrap.
constexpr std::size_t kMaxWrite = 1u << 30;

// `why` says what went wrong where the code alone would mislead; empty, the
// system's words for the code.
[[noreturn]] void Fail(DWORD code, const std::string& fullName, const std::string& why = "") {
  const int number = static_cast<int>(code);
  throw InOutErrorFromCode(number, fullName, why.empty() ? SystemErrorText(number) : why);
}

[[noreturn]] void FailLast(const std::string& fullName) { Fail(::GetLastError(), fullName); }

// An exclusive lock on the whole file, present and future bytes alike, held
// while it lives: a run that fails half-way still lets the next one in
// before its handle goes, since Windows frees a closed handle's locks only
// when it gets round to it.
class WholeFileLock final {
 public:
  // Waits for the lock kLogLockWait at most (whoever may open the log may
  // hold a range of it for ever); throws EInOutError when it cannot be had,
  // with ERROR_LOCK_VIOLATION (33) when it was held throughout.
  WholeFileLock(HANDLE file, const std::string& fullName) : file_(file) {
    held_ = WaitForLogLock([&] {
      OVERLAPPED from{};
      if (::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &from))
        return true;
      if (::GetLastError() != ERROR_LOCK_VIOLATION) FailLast(fullName);
      return false;
    });
    if (!held_)
      Fail(ERROR_LOCK_VIOLATION, fullName, "locked by another program for over 5 seconds.");
  }
  ~WholeFileLock() {
    if (held_) Unlock();
  }
  WholeFileLock(const WholeFileLock&) = delete;
  WholeFileLock& operator=(const WholeFileLock&) = delete;

  // Releases now; throws EInOutError when the system refuses.
  void Release(const std::string& fullName) {
    held_ = false;
    if (!Unlock()) FailLast(fullName);
  }

 private:
  bool Unlock() noexcept {
    OVERLAPPED from{};
    return ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &from) != 0;
  }

  HANDLE file_;
  bool held_ = false;
};

// Opens the log as every run does: `disposition` says whether a missing one
// is made (OPEN_ALWAYS) or not (OPEN_EXISTING). A symbolic link or junction
// of that name is opened itself, never followed, and then refused by
// RefuseAnyButOwnFile.
FileHandle OpenLog(const std::string& path, DWORD disposition) {
  return FileHandle(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The current folder may be shared with other accounts: the log is used
// only when it is a file on disk of its own, never a link to another file
// (symbolic, junction or hard), a device or a pipe, so that the trim and the
// write can touch nothing but the log. Anything else is refused with 5.
void RefuseAnyButOwnFile(HANDLE file, const std::string& fullName) {
  if (::GetFileType(file) != FILE_TYPE_DISK)
    Fail(ERROR_ACCESS_DENIED, fullName, "not a file on disk.");
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) FailLast(fullName);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    Fail(ERROR_ACCESS_DENIED, fullName, "a symbolic link or junction, which is never followed.");
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    Fail(ERROR_ACCESS_DENIED, fullName, "a folder.");
  if (info.nNumberOfLinks != 1)
    Fail(ERROR_ACCESS_DENIED, fullName, "a file with hard links to it.");
}

void SeekTo(HANDLE file, LONGLONG offset, DWORD from, const std::string& fullName) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(file, distance, nullptr, from)) FailLast(fullName);
}

// Cuts the file where CtrlZCut says, reading its last kCtrlZWindow bytes.
void CutAtCtrlZ(HANDLE file, const std::string& fullName) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file, &size)) FailLast(fullName);
  const LONGLONG start = std::max<LONGLONG>(size.QuadPart - static_cast<LONGLONG>(kCtrlZWindow), 0);
  SeekTo(file, start, FILE_BEGIN, fullName);
  char tail[kCtrlZWindow];
  const auto want = static_cast<DWORD>(size.QuadPart - start);
  DWORD have = 0;
  while (have < want) {
    DWORD got = 0;
    if (!::ReadFile(file, tail + have, want - have, &got, nullptr)) FailLast(fullName);
    if (got == 0) break;  // the file shrank meanwhile (changed by a program that does not lock)
    have += got;
  }
  const std::optional<std::size_t> cut = CtrlZCut(std::string_view(tail, have));
  if (!cut) return;
  SeekTo(file, start + static_cast<LONGLONG>(*cut), FILE_BEGIN, fullName);
  if (!::SetEndOfFile(file)) FailLast(fullName);
}

void WriteAll(HANDLE file, std::string_view bytes, const std::string& fullName) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxWrite));
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) FailLast(fullName);
    if (written == 0) Fail(ERROR_WRITE_FAULT, fullName);  // no progress and no reason: do not spin
    bytes.remove_prefix(written);
  }
}

}  // namespace

void AppendLogLine(const std::string& path, const std::string& fullName, std::string_view line) {
  // The file functions would refuse such a name at the open with another
  // code, or take it where long paths are enabled: the log keeps the
  // classic limit, and touches nothing.
  if (Utf16Length(fullName) > kMaxFullName) Fail(ERROR_PATH_NOT_FOUND, fullName);

  // Read and write sharing lets concurrent runs open the file at once; the
  // lock below, not the sharing, keeps their lines whole. A folder of that
  // name gives 5, a missing folder 3, another program that holds the file
  // without write sharing 32.
  FileHandle file = OpenLog(path, OPEN_ALWAYS);
  if (!file.Valid()) FailLast(fullName);
  RefuseAnyButOwnFile(file.Get(), fullName);

  {
    // Held for the cut and the write: none trims what another is writing,
    // and each line goes after the last one written.
    WholeFileLock lock(file.Get(), fullName);
    CutAtCtrlZ(file.Get(), fullName);
    SeekTo(file.Get(), 0, FILE_END, fullName);
    std::string bytes(line);
    bytes += "\r\n";
    WriteAll(file.Get(), bytes, fullName);
    lock.Release(fullName);
  }
  if (DWORD err = file.Close(); err != 0) Fail(err, fullName);
}

void CheckAppendable(const std::string& path, const std::string& fullName) {
  if (Utf16Length(fullName) > kMaxFullName) Fail(ERROR_PATH_NOT_FOUND, fullName);
  if (FileHandle existing = OpenLog(path, OPEN_EXISTING); existing.Valid()) {
    RefuseAnyButOwnFile(existing.Get(), fullName);
    return;
  }
  if (::GetLastError() != ERROR_FILE_NOT_FOUND) FailLast(fullName);
  // Whether the folder takes a new file is told by its access list, which
  // only making one answers for certain: it goes again when the handle closes.
  FileHandle probe(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                                 nullptr));
  if (!probe.Valid()) FailLast(fullName);
}

}  // namespace corvale
