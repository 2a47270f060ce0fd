#pragma once
// The run log: one time-stamped line per step, appended to "<program>.log" in
// the current directory, in the locale's code page, each line ending CR LF.

#include <ctime>
#include <string>
#include <string_view>

#include "rtl/Regional.h"

namespace corvale {

// Appends `message` as one line stamped with the current date and time.
// Returns once the line is in the file and the file is closed; throws
// EInOutError (run log unchanged when the open fails) otherwise. The
// regional formats and code page are those of the locale at the first call.
void ScriviLog(const std::string& message);

// The log's full name as messages show it: LogFileName(ExePath()) in the
// current directory.
std::string LogFullName();

// Throws EInOutError, as the first line of a run would, when the log could
// not be appended to now. Writes nothing: an existing log is opened as a run
// opens it and closed, a missing one is not created (Linux asks whether the
// folder would take it; Windows makes it and removes it at once).
void ProvaLog();

// The log's file name for a program path: the file name with its extension
// changed to ".log" (a full stop after the first character starts the
// extension), "corvale" gives "corvale.log", "Corvale.exe" "Corvale.log".
std::string LogFileName(const std::string& exePath);

// One line without its CR LF: date, " - ", time, " ", message, with the
// message's control characters written as "\xNN" (EscapeControls).
std::string FormatLogLine(const std::tm& when, const RegionalFormats& formats,
                          std::string_view message);

// Appends `line` (already in the file's code page) and CR LF to `fullName`
// under an exclusive lock of the whole file (flock on Linux, LockFileEx on
// Windows), first cutting the file at the first Ctrl-Z found in its last 128
// bytes. Throws EInOutError with the system's code: errno mapped to the
// family on Linux, Windows' own code on Windows, where a full name longer
// than 259 characters fails with 3 before the file is touched.
void AppendLogLine(const std::string& fullName, std::string_view line);

// The same, opening `path` (a relative one from the current directory) and
// naming the file `fullName` in error messages. Opening the name relative to
// the current directory reaches that directory even when it has been removed
// or its path can no longer be told.
void AppendLogLine(const std::string& path, const std::string& fullName, std::string_view line);

// What ProvaLog asks of the system, with the names as AppendLogLine takes
// them.
void CheckAppendable(const std::string& path, const std::string& fullName);

}  // namespace corvale
