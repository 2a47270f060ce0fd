#include "http/Request.h"

#include <string>
#include <string_view>

#include "http/SevenBit.h"
#include "rtl/Text.h"

namespace corvale::http {
namespace {

// Control characters in the address would end the request line early and let
// the rest of it pass for headers of its own, so they go out as "?" too.
std::string HeaderText(std::string_view utf8) {
  std::string s = SevenBit(utf8);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return s;
}

}  // namespace

std::string BuildRequest(const Url& url, std::string_view body) {
  std::string host = url.host;
  // The scheme's own port goes without saying.
  const bool defaultPort =
      (SameTextAscii(url.scheme, "http") && url.port == 80) || (IsHttps(url) && url.port == 443);
  if (!defaultPort) host += ":" + std::to_string(url.port);
  std::string r = "POST " + HeaderText(url.target) + " HTTP/1.0\r\n";
  r += "Connection: keep-alive\r\n";
  r += "Content-Type: application/x-www-form-urlencoded\r\n";
  r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  r += "Host: " + HeaderText(host) + "\r\n";
  r += "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n";
  r += "Accept-Encoding: identity\r\n";
  r += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
  r += "\r\n";
  r += body;
  return r;
}

}  // namespace corvale::http
