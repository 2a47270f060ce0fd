#include "DtaMod/ServerList.h"

namespace corvale {
namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<std::string> ServerList(const std::string& ip) {
  std::vector<std::string> servers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = ip.find(',', start);
    // With no comma left, comma - start wraps around to a huge count, and substr then takes the
    // rest of the text.
    const std::string server = Trimmed(ip.substr(start, comma - start));
    servers.push_back(server.empty() ? "127.0.0.1" : server);
    if (comma == std::string::npos) return servers;
    start = comma + 1;
  }
}

}  // namespace corvale
