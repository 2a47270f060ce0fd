/*
 * Errno text as strerror words it, through the standard system category.
 */
#include <system_error>

#include "rtl/SystemErrorText.h"

namespace corvale {

std::string SystemErrorText(int code) { return std::system_category().message(code); }

}  // namespace corvale
