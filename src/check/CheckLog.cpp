#include "check/Checks.h"
#include "rtl/InOutError.h"
#include "uBaseIni/ScriviLog.h"

namespace corvale::check {

void CheckLog(CheckReport& report) {
  const std::string subject = "run log " + LogFullName();
  try {
    CheckLogAppendable();
    report.Ok(subject, "can be appended to");
  } catch (const EInOutError& e) {
    // The subject names the file; the system's words go in brackets.
    std::string why = e.Why();
    if (!why.empty() && why.back() == '.') why.pop_back();
    report.Fail(subject, e.Message() + (why.empty() ? "" : " (" + why + ")"),
                "let this account write the file and its folder, or start corvale in a folder "
                "it may write to");
  }
}

}  // namespace corvale::check
