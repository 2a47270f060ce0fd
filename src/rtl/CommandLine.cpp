/*
 * Cuts a Windows command line into arguments and names the option an argument stands for; the two
 * functions share no state, and either may be called alone.
 */
#include "rtl/CommandLine.h"

namespace corvale {
namespace {

// NUL never separates, since the line is already cut at its first NUL; codes 1 to 32 do.
bool IsSeparator(char c) { return c != '\0' && static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  // The line ends at a NUL, as the system's text does.
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> args;
  std::size_t i = 0;
  for (;;) {
    for (;;) {
      while (i < line.size() && IsSeparator(line[i])) ++i;
      // For example x "" y gives "x" and "y": the empty pair is skipped along with the separators
      // around it.
      if (i + 1 < line.size() && line[i] == '"' && line[i + 1] == '"')
        i += 2;
      else
        break;
    }
    if (i >= line.size()) return args;
    std::string arg;
    while (i < line.size() && !IsSeparator(line[i])) {
      if (line[i] != '"') {
        arg += line[i++];
        continue;
      }
      for (++i; i < line.size() && line[i] != '"'; ++i) arg += line[i];
      if (i < line.size()) ++i;  // the closing quote
    }
    args.push_back(std::move(arg));
  }
}

std::string OptionNamed(std::string_view argument, bool windowsHabits) {
  std::string a(argument);
  if (windowsHabits) {
    for (char& c : a)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (a == "/?") return "--help";
    if (a.size() > 1 && a.front() == '/') a = "--" + a.substr(1);
    // For example "/H" becomes "/h", then "--h", then "-h", and so "--help" below.
    if (a == "--h") a = "-h";
  }
  if (a == "--help" || a == "-h") return "--help";
  if (a == "--check" || a == "--version") return a;
  return "";
}

}  // namespace corvale
