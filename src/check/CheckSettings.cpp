#include "check/Checks.h"
#include "http/Url.h"
#include "rtl/RegularFile.h"
#include "uBaseIni/uBaseIni.h"

namespace corvale::check {
void CheckSettings(CheckReport& report) {
  const std::string path = uBaseIni::PercorsoIni("");
  const std::string subject = "settings file " + path;
  const FileReadability file = ProbeRegularFile(path);
  switch (file.state) {
    case FileReadability::kReadable:
      report.Ok(subject, "read");
      break;
    case FileReadability::kMissing:
      report.Ok(subject, "not found, the defaults are in use");
      break;
    case FileReadability::kUnreadable:
      report.Fail(subject, "cannot read it (" + file.reason + "), a run would use the defaults",
                  "let this account read it (where the Debian package installed it, add the "
                  "account to the group corvale)");
      break;
  }
  uBaseIni::LeggiIni("");
  report.Detail("MaxRetry = " + std::to_string(uBaseIni::MaxRetry));
  report.Detail("Url = " + http::WithoutCredentials(uBaseIni::Url));
  report.Detail("Ip = " + uBaseIni::Ip);
  report.Detail("NomeDb = " + uBaseIni::NomeDb);
  report.Detail("Utente = " + uBaseIni::Utente);
  report.Detail(std::string("Password is ") + (uBaseIni::Password.empty() ? "empty" : "set"));
  report.Detail("UrlRootCert = " + uBaseIni::UrlRootCert);
  report.Detail("SslMode = " + uBaseIni::SslMode);
  report.Detail("SslRootCert = " + uBaseIni::SslRootCert);
}

}  // namespace corvale::check
