#include "DtaMod/SystemRoots.h"

namespace corvale {

// The roots are in the system's store, which libpq 15 cannot read.
std::optional<std::string> SystemRootFile() { return std::nullopt; }

}  // namespace corvale
