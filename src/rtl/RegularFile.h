#pragma once
// Reading a settings file whole.

#include <optional>
#include <string>

namespace corvale {

// The bytes of the file at `path`, or nothing when it cannot be read or is
// not a regular file (a FIFO or a device could block or never end).
std::optional<std::string> ReadRegularFile(const std::string& path);

// Whether ReadRegularFile would read `path`, told apart for people: a file
// that is not there is no fault of its own, one that is there but cannot be
// read is, and says why.
struct FileReadability {
  enum State { kReadable, kMissing, kUnreadable };
  State state = kMissing;
  std::string reason;  // for kUnreadable: "permission denied", "not a regular file", …
};
FileReadability ProbeRegularFile(const std::string& path);

}  // namespace corvale
