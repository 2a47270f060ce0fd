/*
 * Publishes the port through a ".partial" file beside the target, renamed over it only after it is
 * written and closed, so a reader sees either the old state or the whole line.
 */
#include "stockservice/PortFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "rtl/FileDescriptorPosix.h"

namespace corvale::stockservice {

void WritePortFile(const std::string& path, int port) {
  const std::string partial = path + ".partial";
  const std::string text = std::to_string(port) + "\n";
  FileDescriptor fd(open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  // The && chain stops at the first failing call. The close result is checked because a write
  // error can surface only there, and rename runs only after it succeeds.
  const bool ok = fd.Valid() &&
                  write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  fd.Close() == 0 && std::rename(partial.c_str(), path.c_str()) == 0;
  if (!ok) {
    // errno is saved first because unlink may overwrite it.
    const int err = errno;
    unlink(partial.c_str());
    throw std::runtime_error("cannot write the port file " + path + ": " + std::strerror(err));
  }
}

}  // namespace corvale::stockservice
