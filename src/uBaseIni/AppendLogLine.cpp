/*
 * Finds the Ctrl-Z cut point that both systems' appenders use, and appends with the full name as
 * the path.
 */
#include "uBaseIni/AppendLogLine.h"

namespace corvale {

std::optional<std::size_t> CtrlZCut(std::string_view tail) {
  constexpr char kCtrlZ = 26;
  const std::size_t at = tail.find(kCtrlZ);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

void AppendLogLine(const std::string& fullName, std::string_view line) {
  AppendLogLine(fullName, fullName, line);
}

}  // namespace corvale
