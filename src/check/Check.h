#pragma once
// `corvale --check`: would a movement go through here? Reads Corvale.ini as
// a run does and tries, one after the other, the settings file, the
// database and the shop tables a run uses, the web service and the run log,
// printing a line for each on standard output. Nothing is written to the
// database, the log or the service.

namespace corvale::check {

// Runs every check, whatever the earlier ones found; returns the exit
// status: 0 when everything a movement needs works, 1 otherwise.
int RunCheck();

}  // namespace corvale::check
