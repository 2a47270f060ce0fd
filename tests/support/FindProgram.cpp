/*
 * Walks the colon-separated folders of PATH, or a fixed list when PATH is unset or empty, and
 * returns the first folder/name the process may execute, or "" when none qualifies.
 */
#include "support/FindProgram.h"

#include <unistd.h>

#include <cstdlib>

namespace corvale::test {

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The `<=` lets a trailing colon give one last empty entry: "/bin:" tries "/bin", then ".", then
  // start passes the size and the loop ends.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry means the current folder, as for the shell.
    std::string folder = end > start ? folders.substr(start, end - start) : ".";
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace corvale::test
