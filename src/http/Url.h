#pragma once
// The service address as the post uses it.

#include <string>
#include <string_view>

namespace corvale::http {

// An address split the way the post uses it.
struct Url {
  std::string scheme;      // as written, e.g. "http"
  std::string host;        // as written
  int port = 80;           // when the address names none 80, for https 443; -1 when the written
                           // port is not a decimal number from 1 to 65535 (leading
                           // zeros are no part of the number)
  bool portGiven = false;  // false also for "host:" with nothing after the colon
  std::string target;      // path and query exactly as written, "/" when empty, no fragment
};

// Splits `address`: the scheme is what stands before the first "://"; a
// user name and password before "@" are dropped; backslashes before the
// query are taken as "/". Returns false when it has no "://" (nothing else is
// checked here). Any input is safe.
bool SplitUrl(std::string_view address, Url& out);

// Whether the post goes over TLS (the scheme in any case).
bool IsHttps(const Url& url);

// The address as people may see it: everything between "://" and the last
// "@" (a user name and password, which a post never sends, whatever
// characters the password holds) becomes "***".
std::string WithoutCredentials(std::string_view address);

}  // namespace corvale::http
