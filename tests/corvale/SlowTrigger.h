#pragma once
// A database that answers slowly: a trigger keeps every insert into and
// update of tabdisponibile waiting in the server, inside the run's
// availability transaction, so that a test can act while a run is held there.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace corvale::test {

// Statements that make each insert and update of tabdisponibile sleep
// `seconds` before it is applied.
inline std::string SlowAvailabilitySql(int seconds) {
  return "create or replace function adagio() returns trigger language plpgsql as $$ "
         "begin perform pg_sleep(" +
         std::to_string(seconds) +
         "); return new; end $$;"
         "create or replace trigger adagio before insert or update on tabdisponibile "
         "for each row execute function adagio();";
}

// Takes the trigger away again.
inline const char kFastAvailabilitySql[] = "drop trigger if exists adagio on tabdisponibile";

// How many other sessions of the current database sleep in the server now.
inline const char kSleepingSessionsSql[] =
    "select count(*) from pg_stat_activity where datname = current_database() "
    "and pid <> pg_backend_pid() and wait_event = 'PgSleep'";

// Asks `ready` every 50 ms until it answers true; false when `timeoutMs`
// pass first.
inline bool WaitUntil(const std::function<bool()>& ready, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace corvale::test
