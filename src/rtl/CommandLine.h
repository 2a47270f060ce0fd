#pragma once
// The program's arguments as the system hands them over.

#include <string>
#include <string_view>
#include <vector>

namespace corvale {

struct Argument {
  std::string text;   // UTF-8; bytes that do not decode in the locale's code page as "?"
  bool valid = true;  // false when the argument is not text in the locale's code page
};

// The arguments after the program's name, in order. On Linux `argv`
// decoded from the code page of the process locale (call after setlocale);
// on Windows the process's command line (GetCommandLineW) cut by
// SplitCommandLine, `argc` and `argv` unused.
std::vector<Argument> CommandLineArguments(int argc, char** argv);

// The option an argument names: "--help", "--check", "--version", or ""
// for none (a movement, which always holds "~", is never one). On Linux
// "--help", "-h", "--check" and "--version" exactly as written; on Windows,
// as its programs take them, also "/?", "/h", "/help", "/check" and
// "/version", in any letter case.
std::string OptionOf(std::string_view argument);

// The rule behind OptionOf, for either system.
std::string OptionNamed(std::string_view argument, bool windowsHabits);

// A Windows command line cut into arguments by the run-time library's rule,
// the program's name first:
// - arguments are separated by runs of characters of code 1 to 32;
// - at the start of an argument, each pair of double quotes with nothing
//   between them is skipped with the separators around it, so an empty
//   quoted pair never forms an argument;
// - within an argument a double quote begins a quoted stretch that runs to
//   the next double quote or the end of the line, separators included; the
//   quotes themselves are dropped.
// A backslash is an ordinary character. A lone quote at the end gives an
// empty argument.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace corvale
