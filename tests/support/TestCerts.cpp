/*
 * Runs scripts/throwaway-certs once per test program through bash and hands out the paths of the
 * files it made.
 */
#include "support/TestCerts.h"

#include <stdexcept>

#include "support/FindProgram.h"
#include "support/RunCorvale.h"
#include "support/TempDir.h"

namespace corvale::test {

const TestCerts& Certs() {
  // Declared before certs, so the folder is destroyed after them, at program exit.
  static const TempDir folder;
  static const TestCerts certs = [] {
    const std::string dir = folder.Path();
    RunResult r =
        RunProgram(FindProgram("bash"), {CORVALE_SOURCE_DIR "/scripts/throwaway-certs", dir});
    // A throw here leaves certs uninitialized, so a later call runs the script again.
    if (r.exitCode != 0) throw std::runtime_error("scripts/throwaway-certs failed: " + r.err);
    return TestCerts{dir,
                     dir + "/ca.pem",
                     dir + "/other-ca.pem",
                     dir + "/server.key",
                     dir + "/server.pem",
                     dir + "/other.pem",
                     dir + "/expired.pem",
                     dir + "/wrong-name.pem"};
  }();
  return certs;
}

}  // namespace corvale::test
