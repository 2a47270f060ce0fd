#include "check/CheckReport.h"

#include "rtl/CodePage.h"
#include "rtl/Process.h"

namespace corvale::check {
namespace {

// Texts from the system and the server may span lines ("Socket Error #
// 10061" CR LF "Connection refused."); each check keeps to one.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// A text ending as a sentence does.
std::string Sentence(const std::string& text) {
  if (text.empty() || text.back() == '.' || text.back() == '!' || text.back() == '?') return text;
  return text + ".";
}

// Two sentences: what was found, then what to do.
std::string CauseAndRemedy(const std::string& cause, const std::string& remedy) {
  std::string todo = remedy;
  if (!todo.empty() && todo.front() >= 'a' && todo.front() <= 'z') todo.front() -= 'a' - 'A';
  return Sentence(cause) + " " + Sentence(todo);
}

}  // namespace

void CheckReport::Ok(const std::string& subject, const std::string& found) {
  Line("ok    ", subject + ": " + found);
}

void CheckReport::Fail(const std::string& subject, const std::string& cause,
                       const std::string& remedy) {
  ++failures_;
  Line("FAIL  ", subject + ": " + CauseAndRemedy(cause, remedy));
}

void CheckReport::Warn(const std::string& subject, const std::string& cause,
                       const std::string& remedy) {
  Line("warn  ", subject + ": " + CauseAndRemedy(cause, remedy));
}

int CheckReport::Summary() {
  if (failures_ == 0) {
    Line("ok    ", "result: a movement would go through");
    return 0;
  }
  Line("FAIL  ", "result: a movement would not go through (" + std::to_string(failures_) +
                     (failures_ == 1 ? " check" : " checks") + " failed)");
  return 1;
}

void CheckReport::Detail(const std::string& text) { Line("      ", text); }

void CheckReport::Line(const char* mark, const std::string& text) {
  // In the locale's code page, like everything else the program writes.
  WriteStandardOutput(FromUtf8(mark + OneLine(text) + "\n", LocaleCodePage()));
}

}  // namespace corvale::check
