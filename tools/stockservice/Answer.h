#pragma once
// What the service answers, and the bytes of an answer.

#include <string>
#include <string_view>

#include "stockservice/Options.h"

namespace corvale::stockservice {

struct Answer {
  int status = 200;
  std::string body;
};

// The answer to post number `n` (counted from 1): the failure answer (status
// and {"reqCode":"<status>"}) while the options say so, the confirming one
// (200 and the options' reply) after.
Answer AnswerToPost(const ServiceOptions& options, int n);

// An answer that refuses a request with `status`: {"reqCode":"<status>"}.
Answer Refused(int status);

// The status line (HTTP/1.1), Content-Type application/json, Content-Length,
// Connection: close, `extraHeaders` (each ending CR LF), the empty line and the body.
std::string AnswerBytes(const Answer& answer, std::string_view extraHeaders = "");

}  // namespace corvale::stockservice
