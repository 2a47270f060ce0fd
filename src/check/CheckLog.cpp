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
    report.Fail(subject, e.Message(),
                "let this account write the file and its folder, or start corvale in a folder "
                "it may write to");
  }
}

}  // namespace corvale::check
