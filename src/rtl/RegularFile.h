#pragma once
// Reading a settings file whole.

#include <optional>
#include <string>

namespace corvale {

// The bytes of the file at `path`, or nothing when it cannot be read or is
// not a regular file (a FIFO or a device could block or never end).
std::optional<std::string> ReadRegularFile(const std::string& path);

}  // namespace corvale
