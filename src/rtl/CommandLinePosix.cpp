/*
 * Decodes each argument after the program's name from the locale's code page to UTF-8; options are
 * matched exactly as written.
 */
#include "rtl/CodePage.h"
#include "rtl/CommandLine.h"

namespace corvale {

std::vector<Argument> CommandLineArguments(int argc, char** argv) {
  const std::string codePage = LocaleCodePage();
  std::vector<Argument> args;
  for (int i = 1; i < argc; ++i) {
    Argument a;
    a.valid = IsTextIn(argv[i], codePage);
    // For an unknown code page the raw bytes stay, and valid is already false.
    if (!ToUtf8(argv[i], codePage, a.text)) a.text = argv[i];
    args.push_back(std::move(a));
  }
  return args;
}

std::string OptionOf(std::string_view argument) { return OptionNamed(argument, false); }

}  // namespace corvale
