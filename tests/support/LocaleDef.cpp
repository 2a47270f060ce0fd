/*
 * Compiles a locale source from the system folder into a test's folder by running localedef
 * through the shell, then judges success by whether the output exists rather than by the command's
 * status.
 */
#include "support/LocaleDef.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace corvale::test {

std::string CompileLocale(const TempDir& dir, const std::string& source,
                          const std::string& charset) {
  const std::string sourcePath = "/usr/share/i18n/locales/" + source;
  // Checked first, so a missing source gives a clear error instead of a failed command.
  if (access(sourcePath.c_str(), R_OK) != 0)
    throw std::runtime_error("no locale source " + sourcePath + " (package locales)");
  const std::string name = source + "." + charset;
  // -c: a source with warnings (most have some) still gives its locale.
  const std::string command =
      "localedef -c -i " + source + " -f " + charset + " '" + (dir / name) + "' >/dev/null 2>&1";
  // The status is ignored: with -c it may report warnings even when the locale was written, so the
  // check below decides.
  std::system(command.c_str());
  if (access((dir / name).c_str(), R_OK) != 0)
    throw std::runtime_error("locale " + name + " not compiled by: " + command);
  return name;
}

}  // namespace corvale::test
