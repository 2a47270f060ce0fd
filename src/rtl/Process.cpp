/*
 * Derives the program's folder and its message caption from ExePath.
 */
#include "rtl/Process.h"

namespace corvale {

std::string ExeDir() {
  const std::string p = ExePath();
  const std::size_t end = p.rfind(kPathSeparator);
  // An empty path, or one without a separator, gives ".".
  return end == std::string::npos ? std::string(".") : p.substr(0, end);
}

std::string AppTitleFrom(const std::string& exePath) {
  std::string name = FileNameOf(exePath);
  std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  // Starts at 1, so "CORVALE" keeps its capital and becomes "Corvale"; only ASCII capitals change.
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  return name;
}

std::string AppTitle() { return AppTitleFrom(ExePath()); }

}  // namespace corvale
