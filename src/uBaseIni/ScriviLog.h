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
void CheckLogAppendable();

// The log's file name for a program path: the file name with its extension
// changed to ".log" (a full stop after the first character starts the
// extension), "corvale" gives "corvale.log", "Corvale.exe" "Corvale.log".
std::string LogFileName(const std::string& exePath);

// One line without its CR LF: date, " - ", time, " ", message, with the
// message's control characters written as "\xNN" (EscapeControls).
std::string FormatLogLine(const std::tm& when, const RegionalFormats& formats,
                          std::string_view message);

}  // namespace corvale
