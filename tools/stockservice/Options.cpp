/*
 * Parses the service's command line into ServiceOptions. ParseOptions walks the arguments once,
 * splitting "--name=value" or taking the next argument as the value. It hands numbers to
 * NumberOption and --listen to ParseListen. Rules between options (required --listen, --status
 * without --fail, --cert with --key) are checked after the loop, so option order does not matter,
 * and help returns before them. Every error is a UsageError naming the option.
 */
#include "stockservice/Options.h"

#include <arpa/inet.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace corvale::stockservice {

const char kUsage[] =
    "Usage: corvale-stockservice --listen [ADDRESS:]PORT [options]\n"
    "\n"
    "A stand-in for the stock web service: answers form posts over HTTP/1.0 or\n"
    "HTTP/1.1 and prints each post it receives (request line and form fields) on\n"
    "standard output. Connections are served one after another. SIGINT or SIGTERM\n"
    "ends it.\n"
    "\n"
    "  --listen [ADDRESS:]PORT  IPv4 address (default 127.0.0.1) and port; port 0\n"
    "                           lets the system choose a free one\n"
    "  --port-file FILE         write the port to FILE once listening\n"
    "  --cert FILE              speak TLS (https) with the PEM certificate in FILE\n"
    "  --key FILE               the certificate's key (PEM), with --cert\n"
    "  --reply TEXT             body of the confirming answer (HTTP 200), default\n"
    "                           {\"reqCode\":\"200\"}\n"
    "  --status CODE            answer posts with HTTP CODE (300-599) and the body\n"
    "                           {\"reqCode\":\"CODE\"}; every post unless --fail is given\n"
    "  --fail N                 answer only the first N posts with the failure\n"
    "                           (HTTP 500 unless --status says otherwise)\n"
    "  --timeout SECONDS        longest wait for a client's request (default 10)\n"
    "  -h, --help               show this text\n";

namespace {

// A whole decimal number from `min` to `max`, nothing else.
std::optional<int> Number(std::string_view text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  // from_chars accepts a leading '-' but no '+' or blank, and stop != end rejects trailing text,
  // so "12abc" and " 12" fail; a value outside int sets ec.
  if (text.empty() || ec != std::errc() || stop != end || value < min || value > max)
    return std::nullopt;
  return value;
}

int NumberOption(std::string_view name, std::string_view text, int min, int max) {
  if (auto value = Number(text, min, max)) return *value;
  throw UsageError(std::string(name) + " takes a whole number from " + std::to_string(min) +
                   " to " + std::to_string(max) + ", not '" + std::string(text) + "'");
}

void ParseListen(std::string_view text, ServiceOptions& out) {
  std::string_view port = text;
  const std::size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    std::string address(text.substr(0, colon));
    port = text.substr(colon + 1);
    // Only the name localhost is mapped; any other host name fails inet_pton.
    if (address == "localhost") address = "127.0.0.1";
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
      throw UsageError("--listen needs an IPv4 address such as 127.0.0.1, not '" + address + "'");
    out.address = address;
  }
  out.port = NumberOption("the port of --listen", port, 0, 65535);
}

}  // namespace

ServiceOptions ParseOptions(const std::vector<std::string>& args) {
  ServiceOptions out;
  bool failGiven = false;
  bool statusGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only names starting with "--" may carry "=", so "-h=x" stays one name and is refused as
    // unknown.
    if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == "-h" || name == "--help") {
      out.help = true;
      // Help takes no value, so it is handled before the value is looked for.
      continue;
    }
    if (name != "--listen" && name != "--port-file" && name != "--reply" && name != "--status" &&
        name != "--fail" && name != "--timeout" && name != "--cert" && name != "--key")
      throw UsageError("unknown option '" + name + "'");
    if (!value) {
      // The next argument is taken even when it starts with '-', so "--reply --fail" sets the
      // reply to "--fail".
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      value = args[++i];
    }
    if (name == "--listen") {
      ParseListen(*value, out);
    } else if (name == "--cert" || name == "--key") {
      if (value->empty()) throw UsageError(name + " needs a file name");
      (name == "--cert" ? out.certFile : out.keyFile) = *value;
    } else if (name == "--port-file") {
      if (value->empty()) throw UsageError("--port-file needs a file name");
      out.portFile = *value;
    } else if (name == "--reply") {
      // An empty reply is allowed and gives a 200 with an empty body.
      out.reply = *value;
    } else if (name == "--status") {
      // A 2xx failure would be no failure, and 1xx is no final answer.
      out.failStatus = NumberOption(name, *value, 300, 599);
      statusGiven = true;
    } else if (name == "--fail") {
      out.failFirst = NumberOption(name, *value, 0, 1000000);
      failGiven = true;
    } else {
      out.timeoutSeconds = NumberOption(name, *value, 1, 3600);
    }
  }
  // With help, the later checks are skipped, so "-h" alone works without --listen.
  if (out.help) return out;
  if (out.port < 0) throw UsageError("--listen is required");
  // --status alone fails every post; with --fail N, only the first N posts fail, whichever order
  // the two came in.
  if (statusGiven && !failGiven) out.failFirst = -1;
  // Giving only one of the two files is refused; giving neither means plain HTTP.
  if (out.certFile.empty() != out.keyFile.empty()) throw UsageError("--cert and --key go together");
  return out;
}

}  // namespace corvale::stockservice
