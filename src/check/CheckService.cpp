#include <string>

#include "check/Checks.h"
#include "http/FormPost.h"
#include "http/Url.h"
#include "uBaseIni/uBaseIni.h"

namespace corvale::check {
namespace {

// A certificate this close to its end is worth renewing now: after it the
// posts fail and every movement lands in tabweberr.
constexpr long kWarningDays = 30;

}  // namespace

void CheckService(CheckReport& report) {
  if (uBaseIni::Url.empty()) {
    report.Ok("web service", "Url is empty, no movement will be reported");
    return;
  }
  // The address itself, and for https the handshake, not the request: a
  // test post would be a movement to the service. Bounded as a post's
  // connection is.
  const std::string subject = "web service " + http::WithoutCredentials(uBaseIni::Url);
  http::PostOptions options;
  options.rootCertFile = uBaseIni::PercorsoDaImpostazione(uBaseIni::UrlRootCert);
  const http::ConnectReport found = http::ConnectOnly(uBaseIni::Url, options);
  if (!found.failure.empty()) {
    const bool tls = found.failure.rfind("TLS", 0) == 0;
    report.FailReport(
        subject, found.failure,
        tls ? "check Url and UrlRootCert in " + uBaseIni::PercorsoIni("") +
                  " and the service's certificate"
            : "check Url in " + uBaseIni::PercorsoIni("") + " and that the service runs");
    return;
  }
  if (!found.encrypted) {
    report.Ok(subject, "connection opened and closed (no request sent)");
    return;
  }
  report.Ok(subject, "connection opened, " + found.protocol +
                         " handshake and certificate verified, closed (no request sent)");
  report.Detail("certificate " + found.subject + ", expires in " + std::to_string(found.daysLeft) +
                " days");
  if (found.daysLeft < kWarningDays)
    report.Warn(subject,
                "the certificate expires in less than " + std::to_string(kWarningDays) + " days",
                "have it renewed, or every post will fail after it");
}

}  // namespace corvale::check
