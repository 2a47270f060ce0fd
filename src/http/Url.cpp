#include "http/Url.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "rtl/Text.h"

namespace corvale::http {
namespace {

// The written port, or -1 when it is not a decimal number from 1 to 65535.
// Leading zeros are no part of the number, however many are written.
int PortNumber(std::string_view text) {
  if (text.empty()) return -1;
  for (char c : text)
    if (c < '0' || c > '9') return -1;
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  if (text.size() > 5) return -1;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value >= 1 && value <= 65535 ? value : -1;
}

}  // namespace

bool IsHttps(const Url& url) { return SameTextAscii(url.scheme, "https"); }

bool SplitUrl(std::string_view address, Url& out) {
  out = Url{};
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos) return false;
  out.scheme = std::string(address.substr(0, schemeEnd));
  if (IsHttps(out)) out.port = 443;

  std::string rest(address.substr(schemeEnd + 3));
  rest = rest.substr(0, rest.find('#'));
  // Windows-style separators in the path mean "/", but a backslash inside
  // the query is data and stays.
  const std::size_t queryStart = rest.find('?');
  for (std::size_t i = 0; i < rest.size() && i < queryStart; ++i)
    if (rest[i] == '\\') rest[i] = '/';

  const std::size_t authorityEnd = rest.find_first_of("/?");
  std::string_view authority = std::string_view(rest).substr(0, authorityEnd);
  if (authorityEnd == std::string::npos) {
    out.target = "/";
  } else {
    out.target = rest.substr(authorityEnd);
    if (out.target.front() == '?') out.target.insert(0, "/");
  }

  // Credentials are never sent, so they are simply dropped.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);

  // A bracketed (IPv6) host keeps its brackets; the look-up then fails
  // cleanly, since only IPv4 is spoken.
  std::size_t portColon = std::string_view::npos;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close != std::string_view::npos && close + 1 < authority.size() &&
        authority[close + 1] == ':')
      portColon = close + 1;
  } else {
    portColon = authority.find(':');
  }

  out.host = std::string(authority.substr(0, portColon));
  if (portColon != std::string_view::npos) {
    const std::string_view portText = authority.substr(portColon + 1);
    // "host:" with nothing after the colon names no port.
    if (!portText.empty()) {
      out.portGiven = true;
      out.port = PortNumber(portText);
    }
  }
  return true;
}

std::string WithoutCredentials(std::string_view address) {
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(address);
  const std::size_t start = schemeEnd + 3;
  // A password may hold any character ("/", "?", "#", a backslash, "@"),
  // so nothing tells where it ends but the last "@": all before it is
  // hidden. An "@" later in the path or query then hides the host too, which
  // shows less but never a password.
  const std::size_t at = address.rfind('@');
  if (at == std::string_view::npos || at < start) return std::string(address);
  return std::string(address.substr(0, start)) + "***" + std::string(address.substr(at));
}

}  // namespace corvale::http
