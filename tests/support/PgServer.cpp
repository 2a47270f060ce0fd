/*
 * Stops and starts the test cluster's server through a bash script run by RunProgram, and runs SQL
 * through the psql client. PgCtl checks CORVALE_PG_STATE itself only to fail early with a clear
 * message; the script sources the cluster file in that folder for bindir, data, run_as and tmp.
 * Psql uses the facts from Cluster() and opens a new connection on each call.
 */
#include "support/PgServer.h"

#include <cstdlib>
#include <stdexcept>

#include "support/FindProgram.h"
#include "support/PgTestDb.h"
#include "support/RunCorvale.h"

namespace corvale::test {
namespace {

// pg_ctl on the cluster that scripts/pgcluster recorded in the state folder
// ($1 stop|start, $2 the stop mode). The server refuses to run as root, so
// root acts as the user the cluster was started as.
constexpr char kPgCtl[] = R"sh(set -eu
source "$CORVALE_PG_STATE/cluster"
cd /
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$run_as" -- "$@"; else "$@"; fi
}
case "$1" in
  stop) as_server "$bindir/pg_ctl" -D "$data" -m "$2" -w -t 60 stop ;;
  start)
    if as_server "$bindir/pg_ctl" -D "$data" status >/dev/null; then exit 0; fi
    as_server "$bindir/pg_ctl" -D "$data" -l "$tmp/server.log" -w -t 60 start ;;
esac
)sh";

void PgCtl(const std::string& action, const std::string& mode) {
  const char* state = std::getenv("CORVALE_PG_STATE");
  if (state == nullptr || *state == '\0') throw std::runtime_error("CORVALE_PG_STATE is not set");
  RunOptions options;
  // Allows more than pg_ctl's own 60-second wait, so pg_ctl's timeout is reported first.
  options.timeoutMs = 90000;
  // "pgserver" becomes $0, the action $1 and the mode $2; StartServer passes an empty mode, which
  // the start branch does not use.
  RunResult r = RunProgram(FindProgram("bash"), {"-c", kPgCtl, "pgserver", action, mode}, options);
  if (r.exitCode != 0) throw std::runtime_error("pg_ctl " + action + " failed: " + r.out + r.err);
}

}  // namespace

void StopServer(const std::string& mode) { PgCtl("stop", mode); }

void StartServer() { PgCtl("start", ""); }

std::vector<std::string> Psql(const std::string& db, const std::string& sql) {
  const PgCluster& c = Cluster();
  const std::string psql = FindProgram("psql");
  if (psql.empty()) throw std::runtime_error("psql is not installed");
  RunOptions options;
  options.timeoutMs = 30000;
  options.env = {{"PGPASSWORD", c.password}, {"PGCONNECT_TIMEOUT", "10"}};
  // -X skips psqlrc, and -A, -t and -F give bare rows joined by "|". ON_ERROR_STOP makes a failing
  // statement a non-zero exit. It connects to c.address, the server, never the pooler.
  RunResult r = RunProgram(psql,
                           {"-X", "-q", "-A", "-t", "-F", "|", "-v", "ON_ERROR_STOP=1", "-h",
                            c.address, "-p", "5432", "-U", c.user, "-d", db, "-c", sql},
                           options);
  if (r.exitCode != 0) throw std::runtime_error("psql: " + sql + ": " + r.err);
  std::vector<std::string> rows;
  std::size_t pos = 0;
  // Splits on newlines without leaving an empty last row: "1|a\n2|b\n" gives {"1|a", "2|b"}, and
  // empty output gives no rows.
  while (pos < r.out.size()) {
    std::size_t end = r.out.find('\n', pos);
    if (end == std::string::npos) end = r.out.size();
    rows.push_back(r.out.substr(pos, end - pos));
    pos = end + 1;
  }
  return rows;
}

}  // namespace corvale::test
