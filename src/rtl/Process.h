#pragma once
// Facts about the running program taken from the operating system.

#include <string>

namespace corvale {

// Full path of the running program file (/proc/self/exe), symbolic links resolved.
std::string ExePath();
// The folder of ExePath(), without a trailing "/".
std::string ExeDir();
// The caption of every message: the program's file name without its folder,
// cut at its first full stop, every character after the first in lower case
// (CORVALE.EXE gives "Corvale").
std::string AppTitle();
std::string AppTitleFrom(const std::string& exePath);
// The process's current directory.
std::string CurrentDir();

}  // namespace corvale
