#pragma once
// Appending one line to the run log. What the system does (open, lock, read
// the tail, truncate, write) is in AppendLogLinePosix.cpp and
// AppendLogLineWindows.cpp; the rules both follow are in AppendLogLine.cpp.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// How far back from the end of the log a Ctrl-Z is looked for.
inline constexpr std::size_t kCtrlZWindow = 128;

// Where the log is cut before a line is added, given `tail`, its last
// kCtrlZWindow bytes (all of a shorter file): the offset in `tail` of the
// first Ctrl-Z, the mark DOS-era tools leave at a file's end, or none.
std::optional<std::size_t> CtrlZCut(std::string_view tail);

// Appends `line` (already in the file's code page) and CR LF to `fullName`
// under an exclusive lock of the whole file (flock on Linux, LockFileEx on
// Windows), first cutting the file where CtrlZCut says. Throws EInOutError
// with the system's code: errno mapped to the family on Linux, Windows' own
// code on Windows, where a full name longer than 259 characters fails with 3
// before the file is touched.
void AppendLogLine(const std::string& fullName, std::string_view line);

// The same, opening `path` (a relative one from the current directory) and
// naming the file `fullName` in error messages. Opening the name relative to
// the current directory reaches that directory even when it has been removed
// or its path can no longer be told.
void AppendLogLine(const std::string& path, const std::string& fullName, std::string_view line);

// Throws EInOutError, as AppendLogLine(path, fullName, ...) would, when the
// log could not be appended to now; writes nothing (CheckLogAppendable's question).
void CheckAppendable(const std::string& path, const std::string& fullName);

}  // namespace corvale
