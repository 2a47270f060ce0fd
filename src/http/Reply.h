#pragma once
// Reading the reply to a post.

#include <string>

#include "http/ByteSource.h"
#include "http/FormPost.h"

namespace corvale::http {

// Reads one reply from `source` and returns the post's reply text: the body
// of a 2xx reply decoded to UTF-8 ("" for 204), or the status line followed
// by " - " for any other status (its body read and dropped; a redirect is
// not followed). Interim 100 replies are skipped. Throws PostFailure when no
// usable reply arrives ("Connection Closed Gracefully.", "Max line length
// exceeded.", "Response body too large.", …, or what `source` throws).
// Uses options.maxBodyBytes and options.maxHeaderBytes; the time-out is the source's.
std::string ReadReply(ByteSource& source, const PostOptions& options);

}  // namespace corvale::http
