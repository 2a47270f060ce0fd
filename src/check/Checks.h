#pragma once
// The checks of `corvale --check`, in the order a run meets what they check.

#include "check/CheckReport.h"

namespace corvale {
class TDataMod;
}

namespace corvale::check {

// The settings file and the values a run would use (loaded into the
// settings as a run loads them).
void CheckSettings(CheckReport& report);
// The connection with those settings, and the shop tables a run reads and
// writes, with their columns and the user's rights, from the catalogue.
void CheckDatabase(CheckReport& report);
// Whether tabweberr's date and time columns are wide enough for the date
// and time in this account's regional formats (a warning, not a failure: a
// movement is still recorded, only its error record would be rejected).
void CheckErrorRecord(CheckReport& report, TDataMod& dataMod);
// The web service of Url: a connection opened and closed, no request.
void CheckService(CheckReport& report);
// Whether the run log in the current directory can be appended to.
void CheckLog(CheckReport& report);

}  // namespace corvale::check
