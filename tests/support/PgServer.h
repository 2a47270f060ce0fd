#pragma once
// Taking the database away under a run: stopping and starting the server of
// the throwaway cluster named by $CORVALE_PG_STATE. Only for a cluster that no
// other test is using at the time (ctest gives such tests a cluster of their
// own and a resource lock on it).
//
// A restart ends every open session, PgTestDb's own included; Psql reaches the
// database on a new connection each time, so it works across one.

#include <string>
#include <vector>

namespace corvale::test {

// Stops the server and returns once it is down. Mode "fast" ends the sessions
// and rolls their transactions back; "immediate" kills them, as a crash would.
// Throws std::runtime_error with pg_ctl's words when it fails.
void StopServer(const std::string& mode);

// Starts the server, unless it is running, and returns once it accepts
// connections. Throws std::runtime_error when it does not start.
void StartServer();

// The rows of `sql`, run by psql as the cluster's user on database `db`, each
// row as its values joined by "|" (NULL as ""). Throws std::runtime_error with
// psql's message when the statement fails.
std::vector<std::string> Psql(const std::string& db, const std::string& sql);

}  // namespace corvale::test
