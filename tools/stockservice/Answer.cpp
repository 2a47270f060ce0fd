/*
 * Builds the service's answers and turns one into the bytes of an HTTP/1.1 response. AnswerToPost
 * picks a refusal or the configured reply by post number. Refused makes the JSON body that echoes
 * its status. AnswerBytes writes the status line, the fixed headers and the body, taking the
 * reason phrase from the local table.
 */
#include "stockservice/Answer.h"

namespace corvale::stockservice {
namespace {

// Listed statuses get their standard phrase; any other falls into a class by range, so 302 gives
// "Redirection", 418 "Client Error" and 599 "Server Error".
std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return status < 400 ? "Redirection" : status < 500 ? "Client Error" : "Server Error";
  }
}

}  // namespace

Answer AnswerToPost(const ServiceOptions& options, int n) {
  // failFirst -1 fails every post. Otherwise post n fails while n <= failFirst, so failFirst 2
  // refuses posts 1 and 2 and confirms post 3, and failFirst 0 fails none.
  if (options.failFirst < 0 || n <= options.failFirst) return Refused(options.failStatus);
  return {200, options.reply};
}

Answer Refused(int status) {
  return {status, R"({"reqCode":")" + std::to_string(status) + R"("})"};
}

std::string AnswerBytes(const Answer& answer, std::string_view extraHeaders) {
  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " ";
  out += ReasonPhrase(answer.status);
  out += "\r\nContent-Type: application/json\r\nContent-Length: ";
  out += std::to_string(answer.body.size());
  out += "\r\nConnection: close\r\n";
  out += extraHeaders;
  out += "\r\n";
  out += answer.body;
  return out;
}

}  // namespace corvale::stockservice
