#pragma once
// The servers that the setting Ip names: one, or several separated by
// commas (a primary and its standbys), tried in that order.

#include <string>
#include <vector>

namespace corvale {

// Each element of `ip` without the blanks around it; an empty element is
// 127.0.0.1 (a server on this machine, never reached through a local socket).
std::vector<std::string> ServerList(const std::string& ip);

}  // namespace corvale
