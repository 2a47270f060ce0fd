// Fuzzes the address split and the request built from it. The first line of
// the input is the address, the other lines are the form lines. The header
// block must be 7-bit printable text with exactly nine CR LF up to and
// including the blank line (so nothing in the address can add a header or end
// the block early), followed by exactly the form body it announces.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "http/FormBody.h"
#include "http/Request.h"
#include "http/Url.h"

namespace {

using corvale::fuzz::Require;

bool IsPrintableAscii(char c) { return c >= 32 && c < 127; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = corvale::fuzz::Lines(corvale::fuzz::AsText(data, size));
  const std::string address = lines.front();
  lines.erase(lines.begin());

  corvale::http::Url url;
  const bool split = corvale::http::SplitUrl(address, url);
  Require(split == (address.find("://") != std::string::npos), "SplitUrl result", address);
  Require(url.port == -1 || (url.port >= 1 && url.port <= 65535), "port out of range", address);
  const int defaultPort = corvale::http::IsHttps(url) ? 443 : 80;
  Require(url.portGiven || url.port == defaultPort, "port without one given", address);
  Require(!split || url.target.starts_with('/'), "target does not start with /", address);
  Require(url.target.find('#') == std::string::npos, "target holds a fragment", address);

  const std::string body = corvale::http::FormBody(lines);
  for (char c : body) Require(static_cast<unsigned char>(c) < 128, "body is not 7-bit", body);

  const std::string request = corvale::http::BuildRequest(url, body);
  const std::size_t blank = request.find("\r\n\r\n");
  Require(blank != std::string::npos, "no blank line", request);
  const std::string_view head = std::string_view(request).substr(0, blank + 4);
  std::size_t crlf = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\r' && i + 1 < head.size() && head[i + 1] == '\n') {
      ++crlf;
      ++i;
    } else {
      Require(IsPrintableAscii(head[i]), "header byte not printable 7-bit", request);
    }
  }
  Require(crlf == 9, "header block does not have nine CR LF", request);
  Require(head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") !=
              std::string_view::npos,
          "Content-Length does not match the body", request);
  Require(request.substr(blank + 4) == body, "body after the headers differs", request);
  return 0;
}
