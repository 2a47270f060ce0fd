#include <system_error>

#include "rtl/Network.h"

namespace corvale {

int StartNetwork() { return 0; }

std::string NetworkErrorText(int code) { return std::system_category().message(code); }

}  // namespace corvale
