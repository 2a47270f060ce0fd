/*
 * Reports on the settings file: whether it can be read, and whether its section and keys mean
 * anything to a run. It then shows every value a run would use, read back through LeggiIni. A
 * missing file is acceptable because the defaults apply, while an unreadable one fails. MaxRetry
 * is weighed against the longest time a silent web service could hold a run.
 */
#include <algorithm>

#include "check/Checks.h"
#include "http/Url.h"
#include "rtl/ProfileFile.h"
#include "rtl/RegularFile.h"
#include "rtl/Text.h"
#include "uBaseIni/uBaseIni.h"

namespace corvale::check {
namespace {

// A post attempt ends at the latest 21 s (connect) plus 30 s (the reply)
// after it starts.
constexpr long kSecondsPerAttempt = 51;
// A run kept longer than this by a service that is down deserves a word.
constexpr long kLongRunSeconds = 10 * 60;

// A file that is read but says nothing a run would use is as good as none:
// no section (an unrecognised encoding reads so too), or a key misspelt.
void CheckKeys(CheckReport& report, const std::string& subject, const std::string& path) {
  // An absent result means no section at all. An empty list is a section without keys, which
  // passes without a word.
  const std::optional<std::vector<std::string>> keys =
      ProfileFile(path).ReadKeys(uBaseIni::kSezione);
  if (!keys) {
    report.Warn(subject,
                std::string("no section [") + uBaseIni::kSezione +
                    "] found (or the file is in an encoding without a byte-order mark that is "
                    "not this account's code page), so every value is the default",
                std::string("write the settings under [") + uBaseIni::kSezione +
                    "], in the code page of this account or as UTF-8 or UTF-16 with a "
                    "byte-order mark");
    return;
  }
  std::vector<std::string> unknown;
  for (const std::string& key : *keys) {
    // Keys match without regard to ASCII case, and each unknown key is listed once however often
    // it appears.
    const bool known = std::any_of(std::begin(uBaseIni::kChiavi), std::end(uBaseIni::kChiavi),
                                   [&](const char* k) { return SameTextAscii(key, k); });
    if (!known && std::find(unknown.begin(), unknown.end(), key) == unknown.end())
      unknown.push_back(key);
  }
  if (unknown.empty()) return;
  std::string list;
  for (const std::string& key : unknown) list += (list.empty() ? "" : ", ") + key;
  std::string names;
  // The remedy lists every known key in kChiavi order.
  for (const char* key : uBaseIni::kChiavi) names += (names.empty() ? "" : ", ") + std::string(key);
  report.Warn(subject, "key(s) " + list + " mean nothing to a run",
              "check their spelling; the keys are " + names);
}

}  // namespace
void CheckSettings(CheckReport& report) {
  const std::string path = uBaseIni::PercorsoIni("");
  const std::string subject = "settings file " + path;
  const FileReadability file = ProbeRegularFile(path);
  switch (file.state) {
    case FileReadability::kReadable:
      report.Ok(subject, "read");
      CheckKeys(report, subject, path);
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
  // LeggiIni runs whatever the file's state, so the lines below show the values a run would use,
  // defaults included.
  uBaseIni::LeggiIni("");
  report.Detail("MaxRetry = " + std::to_string(uBaseIni::MaxRetry));
  // A negative MaxRetry counts as no retries. The worst case is one attempt plus every retry, each
  // taking 51 s. MaxRetry 11 gives 12 × 51 = 612 s, just over 600, shown as 10 minutes by integer
  // division.
  const long worst = (std::max<long>(uBaseIni::MaxRetry, 0) + 1) * kSecondsPerAttempt;
  // Without a Url no post is made, so retries cannot prolong a run.
  if (!uBaseIni::Url.empty() && worst > kLongRunSeconds)
    report.Warn("MaxRetry " + std::to_string(uBaseIni::MaxRetry),
                "a web service that does not answer would keep a run going for up to " +
                    std::to_string(worst / 60) + " minutes, with the till waiting",
                "a few retries are enough: the movement is kept in tabweberr after the last");
  // The Url is printed without its credentials, and the Password only as empty or set, so neither
  // reaches standard output.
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
