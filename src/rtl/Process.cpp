#include "rtl/Process.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace corvale {

std::string ExePath() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string ExeDir() {
  std::string p = ExePath();
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

std::string AppTitleFrom(const std::string& exePath) {
  std::size_t slash = exePath.rfind('/');
  std::string name = slash == std::string::npos ? exePath : exePath.substr(slash + 1);
  std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  return name;
}

std::string AppTitle() { return AppTitleFrom(ExePath()); }

std::string CurrentDir() {
  std::vector<char> buf(PATH_MAX + 1);
  if (getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
  // A current directory that was removed still has a name to report: the
  // kernel keeps it, marked as deleted.
  ssize_t n = readlink("/proc/self/cwd", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string name(buf.data(), static_cast<std::size_t>(n));
  const std::string deleted = " (deleted)";
  if (name.size() > deleted.size() && name.ends_with(deleted)) name.resize(name.size() - deleted.size());
  return name;
}

}  // namespace corvale
