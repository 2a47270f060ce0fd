#include <windows.h>

#include "rtl/CommandLine.h"
#include "rtl/WideTextWindows.h"

namespace corvale {

std::vector<Argument> CommandLineArguments(int, char**) {
  // The command line as the starter wrote it: the run-time library's rule
  // cuts it, not the C run-time's, whose rules for quotes and backslashes
  // differ.
  const wchar_t* line = GetCommandLineW();
  const std::vector<std::string> all = SplitCommandLine(Utf8FromWide(line));
  std::vector<Argument> args;
  for (std::size_t i = 1; i < all.size(); ++i) args.push_back(Argument{all[i], true});
  return args;
}

std::string OptionOf(std::string_view argument) { return OptionNamed(argument, true); }

}  // namespace corvale
