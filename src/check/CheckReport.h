#pragma once
// The lines of `corvale --check`, written to standard output as each check
// ends, so that a slow check shows where it waits:
//
//   ok    <subject>: <what was found>
//   FAIL  <subject>: <what stands in the way>. <What to do>.
//         <setting> = <value>
//   warn  <subject>: <what was found>. <What to do>.   (a movement would still go through)
//   ok    result: a movement would go through        (or FAIL, with the count)

#include <string>

namespace corvale::check {

class CheckReport {
 public:
  void Ok(const std::string& subject, const std::string& found);
  void Fail(const std::string& subject, const std::string& cause, const std::string& remedy);
  // Something amiss that does not stop a movement (one server of several
  // down); not counted as a failure.
  void Warn(const std::string& subject, const std::string& cause, const std::string& remedy);
  // A value found, neither good nor bad in itself.
  void Detail(const std::string& text);
  // The last line; returns the exit status, 0 when no check failed, else 1.
  int Summary();

  int Failures() const { return failures_; }

 private:
  void Line(const char* mark, const std::string& text);
  int failures_ = 0;
};

}  // namespace corvale::check
