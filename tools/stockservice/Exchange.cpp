/*
 * Runs one client's turn. The connection feeds an InputBuffer, ReadRequest parses it, an answer is
 * chosen and a transcript printed, and then the answer bytes are sent and the connection finished.
 * A Refusal from parsing becomes an error answer, while Dropped ends the turn with only a printed
 * line. The post counter is passed by reference and advanced only for POST requests, so failure
 * counting spans connections.
 */
#include "stockservice/Exchange.h"

#include <cstdio>

#include "http/InputBuffer.h"
#include "rtl/Text.h"
#include "stockservice/Connection.h"
#include "stockservice/FormText.h"

namespace corvale::stockservice {
namespace {

void Print(const std::string& text) {
  // A reader that went away (a closed pipe) must not end the service, so
  // failed writes are let be: SIGPIPE is ignored in main.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool IsForm(const Request& request) {
  // Parameters such as charset are cut at ';', and the rest is trimmed and compared without case,
  // so "Application/X-WWW-Form-Urlencoded; charset=utf-8" counts as a form.
  const std::string type = request.Header("Content-Type").value_or("");
  return SameTextAscii(Trim(type.substr(0, type.find(';'))), "application/x-www-form-urlencoded");
}

}  // namespace

std::string Transcript(int postNumber, const Request& request, const Answer& answer) {
  // postNumber 0 marks a request that is not a post.
  std::string out = postNumber > 0 ? "post " + std::to_string(postNumber) + ": " : "request: ";
  out += Printable(request.method + " " + request.target + " " + request.version) + "\n";
  if (IsForm(request)) {
    for (const auto& [name, value] : DecodeForm(request.body))
      out += "  " + Printable(name) + "=" + Printable(value) + "\n";
  } else if (!request.body.empty()) {
    out += "  body: " + Printable(request.body) + "\n";
  }
  out += "  answered " + std::to_string(answer.status) + " " + Printable(answer.body) + "\n";
  return out;
}

void ServeClient(FileDescriptor fd, int stopFd, const ServiceOptions& options, int& posts,
                 SSL_CTX* tls) {
  Connection connection(std::move(fd), stopFd, options.timeoutSeconds * 1000, tls);
  try {
    http::InputBuffer in(connection);
    Answer answer;
    std::string extraHeaders;
    try {
      std::optional<Request> request =
          ReadRequest(in, [&] { connection.Send("HTTP/1.1 100 Continue\r\n\r\n"); });
      if (!request) return;  // connected and closed: nothing was asked
      if (request->method == "POST") {
        // The counter advances before the answer is chosen, so the first post is number 1.
        answer = AnswerToPost(options, ++posts);
        Print(Transcript(posts, *request, answer));
      } else {
        answer = Refused(405);
        extraHeaders = "Allow: POST\r\n";
        Print(Transcript(0, *request, answer));
      }
    } catch (const Refusal& refusal) {
      answer = Refused(refusal.Status());
      Print("refused a request: " + std::string(refusal.what()) + "\n  answered " +
            std::to_string(answer.status) + " " + answer.body + "\n");
    }
    // Send and Finish stay inside the outer try, so a client that vanishes while the answer goes
    // out is reported as dropped.
    connection.Send(AnswerBytes(answer, extraHeaders));
    connection.Finish();
  } catch (const Dropped& dropped) {
    Print("dropped a connection: " + std::string(dropped.what()) + "\n");
  }
}

}  // namespace corvale::stockservice
