#include "check/Checks.h"
#include "http/FormPost.h"
#include "http/Url.h"
#include "uBaseIni/uBaseIni.h"

namespace corvale::check {

void CheckService(CheckReport& report) {
  if (uBaseIni::Url.empty()) {
    report.Ok("web service", "Url is empty, no movement will be reported");
    return;
  }
  // The address itself, not the request: a test post would be a movement
  // to the service. Bounded as a post's connection is.
  const std::string subject = "web service " + http::WithoutCredentials(uBaseIni::Url);
  const std::string failure = http::ConnectOnly(uBaseIni::Url);
  if (failure.empty())
    report.Ok(subject, "connection opened and closed (no request sent)");
  else
    report.FailReport(subject, failure,
                      "check Url in " + uBaseIni::PercorsoIni("") + " and that the service runs");
}

}  // namespace corvale::check
