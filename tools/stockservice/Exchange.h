#pragma once
// One client's turn: read its request, print it, answer it.

#include <openssl/types.h>

#include <string>

#include "rtl/FileDescriptorPosix.h"
#include "stockservice/Answer.h"
#include "stockservice/Options.h"
#include "stockservice/Request.h"

namespace corvale::stockservice {

// What the service prints for a request and its answer: for a post, "post N:"
// and the request line, then the form fields one a line ("  name=value",
// decoded) or "  body: " and the raw body when it is no form; for any other
// request "request:" and its line; last "  answered STATUS BODY". Lines end
// with LF; what came from the client is made printable.
std::string Transcript(int postNumber, const Request& request, const Answer& answer);

// Serves the client on `fd` (inside TLS with `tls` when it is not null): reads one request, prints
// what it received and the answer on standard output (flushed before the answer goes out, so a
// client that has the answer finds it printed), answers and closes. Posts
// are counted in `posts`. Problems with the client are printed too and never
// end the service; only a stop signal on `stopFd` cuts the turn short.
void ServeClient(FileDescriptor fd, int stopFd, const ServiceOptions& options, int& posts,
                 SSL_CTX* tls);

}  // namespace corvale::stockservice
