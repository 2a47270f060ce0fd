// corvale-stockservice: a stand-in for the shop's stock web service. It
// answers form posts on a loopback address, prints what it receives, and
// confirms with {"reqCode":"200"} or fails as told, so that Corvale can be
// tried and shown before the real service is there.

#include <openssl/ssl.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "rtl/FileDescriptorPosix.h"
#include "stockservice/Exchange.h"
#include "stockservice/Listener.h"
#include "stockservice/Options.h"
#include "stockservice/PortFile.h"

namespace {

using corvale::FileDescriptor;
namespace svc = corvale::stockservice;

constexpr int kStopped = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// SIGINT and SIGTERM become readable on the descriptor instead of ending the
// process, so every wait can watch for them and the service ends between
// two steps, never inside one.
FileDescriptor StopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  if (sigprocmask(SIG_BLOCK, &stop, nullptr) != 0) return FileDescriptor();
  return FileDescriptor(signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK));
}

struct CtxFreer {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
using TlsContext = std::unique_ptr<SSL_CTX, CtxFreer>;

// The server's side of TLS with the certificate and key of the options;
// null for plain HTTP.
TlsContext ServerTls(const svc::ServiceOptions& options) {
  if (options.certFile.empty()) return nullptr;
  TlsContext ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx || SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate_chain_file(ctx.get(), options.certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx.get(), options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx.get()) != 1)
    throw std::runtime_error("cannot use the certificate " + options.certFile + " with the key " +
                             options.keyFile);
  return ctx;
}

bool IsLoopback(const std::string& address) { return address.rfind("127.", 0) == 0; }

}  // namespace

int main(int argc, char** argv) {
  svc::ServiceOptions options;
  try {
    options = svc::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const svc::UsageError& e) {
    std::fprintf(stderr, "corvale-stockservice: %s\nTry 'corvale-stockservice --help'.\n",
                 e.what());
    return kUsage;
  }
  if (options.help) {
    std::fputs(svc::kUsage, stdout);
    return kStopped;
  }
  // Output may go to a pipe whose reader leaves first; that is no reason to stop.
  signal(SIGPIPE, SIG_IGN);

  try {
    FileDescriptor stop = StopSignals();
    if (!stop.Valid()) throw std::runtime_error("cannot watch for SIGINT and SIGTERM");
    const TlsContext tls = ServerTls(options);
    svc::Listener listener(options.address, options.port);
    if (!IsLoopback(options.address))
      std::fprintf(stderr,
                   "corvale-stockservice: warning: %s is not a loopback address; anyone who "
                   "reaches it can post\n",
                   options.address.c_str());
    if (!options.portFile.empty()) svc::WritePortFile(options.portFile, listener.Port());
    std::printf("corvale-stockservice: listening on %s:%d%s\n", options.address.c_str(),
                listener.Port(), tls ? " (https)" : "");
    std::fflush(stdout);

    int posts = 0;
    while (auto client = listener.Accept(stop.Get()))
      svc::ServeClient(std::move(*client), stop.Get(), options, posts, tls.get());
    std::printf("corvale-stockservice: stopped after %d post%s\n", posts, posts == 1 ? "" : "s");
    std::fflush(stdout);
    return kStopped;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvale-stockservice: %s\n", e.what());
    return kFailed;
  }
}
