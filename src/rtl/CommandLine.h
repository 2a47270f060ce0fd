#pragma once
// The program's arguments as the system hands them over.

#include <string>
#include <vector>

namespace corvale {

struct Argument {
  std::string text;   // UTF-8; bytes that do not decode in the locale's code page as "?"
  bool valid = true;  // false when the argument is not text in the locale's code page
};

// The arguments after the program's name, in order, decoded from the code
// page of the process locale (call after setlocale).
std::vector<Argument> CommandLineArguments(int argc, char** argv);

}  // namespace corvale
