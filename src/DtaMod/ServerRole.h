#pragma once
// What each server that Ip names is, for `corvale --check`: a run takes the
// first that accepts writes, so an installer wants to see which one that is.

#include <string>

namespace corvale {

struct ServerRole {
  bool reachable = false;
  std::string failure;    // when not reachable: why, in the client library's or server's words
  bool standby = false;   // in recovery: a replica of another server
  bool readOnly = false;  // refuses writes (a standby, or transactions read-only by default)
};

// Logs in to `server` alone with the settings NomeDb, Utente and Password,
// whatever its role, and asks it. Never throws for the server's sake.
ServerRole AskServerRole(const std::string& server);

}  // namespace corvale
