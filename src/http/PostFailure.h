#pragma once
// The failure of one post. Its message is the text the post returns in place
// of a reply, so it never holds "reqCode" (the confirmation the caller scans for).

#include "rtl/Exception.h"

namespace corvale::http {

class PostFailure : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "PostFailure"; }
};

}  // namespace corvale::http
