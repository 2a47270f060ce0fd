/*
 * Runs the settings, database, service and log checks in turn on one report; its summary is the
 * exit status.
 */
#include "check/Check.h"

#include "check/Checks.h"

namespace corvale::check {

int RunCheck() {
  CheckReport report;
  CheckSettings(report);
  CheckDatabase(report);
  CheckService(report);
  CheckLog(report);
  return report.Summary();
}

}  // namespace corvale::check
