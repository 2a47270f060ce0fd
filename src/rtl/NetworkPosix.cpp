#include "rtl/Network.h"

namespace corvale {

int StartNetwork() { return 0; }

}  // namespace corvale
