#pragma once

#include <string>

namespace corvale::stockservice {

// Writes `port` and a line end to `path` in one step (a file beside it,
// renamed over it), so a script waiting for the file never reads half of it.
// Throws std::runtime_error naming the file.
void WritePortFile(const std::string& path, int port);

}  // namespace corvale::stockservice
