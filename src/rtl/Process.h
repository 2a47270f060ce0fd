#pragma once
// Facts about the running program taken from the operating system, and the
// standard streams it was started with.

#include <string>

namespace corvale {

// The separator of folder names in a path ("/", on Windows "\\").
extern const char kPathSeparator;

// Full path of the running program file, symbolic links resolved, as it was
// at the first call: a program file replaced while the run goes on (a package
// upgrade) keeps its name, never the kernel's " (deleted)" mark. The frame
// calls it first thing, so the name is that of the start.
std::string ExePath();
// The folder of ExePath(), without a trailing separator.
std::string ExeDir();
// The name of a file without its folder (on Windows "/" separates too).
std::string FileNameOf(const std::string& path);
// The caption of every message: the program's file name without its folder,
// cut at its first full stop, every character after the first in lower case
// (CORVALE.EXE gives "Corvale").
std::string AppTitle();
std::string AppTitleFrom(const std::string& exePath);
// True for a path that names its file without the current directory ("/etc/x";
// on Windows "C:\\x", "\\\\server\\share\\x", or "\\x" on the current drive).
bool IsAbsolutePath(const std::string& path);
// The process's current directory.
std::string CurrentDir();

// Removes from the process environment every variable whose name starts
// with `prefix`, so that no library reads it later: letter case matters on
// Linux and not on Windows, where the copies that the C run-times loaded so
// far keep are cleared too (one loaded later copies the cleared block).
void RemoveEnvironmentVariables(const std::string& prefix);

// Called first thing at start, before anything else runs. Linux: the process
// is made not dumpable, so that a crash leaves no core file (which would
// hold the database password, in a folder others may read) and no other
// process of the account may read its memory. Windows: every DLL loaded
// from then on is looked for in the program's folder and the system folder
// only, never in the current folder or a PATH folder, where anyone may have
// put one.
void ProtectProcess();

// Makes the database client library ready before its first use. Linux:
// nothing, the loader linked it at start. Windows: libpq.dll is loaded late
// (after ProtectProcess), from the program's folder; a missing Visual C++
// run-time, which it needs, or a DLL missing from the program's folder
// throws Exception with a message that says what to install or put back.
void LoadDatabaseLibrary();

// Makes the standard streams safe to use for the whole run. On Linux,
// descriptors 0 to 2 that the starter left closed are opened on the null
// device (so no database or web socket takes their numbers and receives a
// message meant for standard error), and a reader that went away makes a
// write fail instead of ending the process. On Windows, a program started
// from a console without redirection attaches to that console, so that its
// lines are seen. Call before anything opens a file.
void PrepareStandardStreams();

// Sets the process's locale from the environment, but for the language of
// messages, which stays C: the libraries' own messages (the database
// client's) are then plain English on every system, never text in a code
// page that the log and standard error would read otherwise. Code page and
// regional formats follow the environment.
void UseLocaleWithUntranslatedMessages();

// Write `text` to standard output or standard error as it stands, in one
// piece where the system allows it; a failure is ignored: nobody reading
// them never changes a run.
void WriteStandardOutput(const std::string& text);
void WriteStandardError(const std::string& text);

}  // namespace corvale
