#pragma once
// The lines of `corvale --check`, written to standard output as each check
// ends, so that a slow check shows where it waits:
//
//   ok    <subject>: <what was found>
//   FAIL  <subject>: <what stands in the way>. <What to do>.
//   WARN  <subject>: <what a run may trip over>. <What to do>.
//         <setting> = <value>
//   ok    result: a movement would go through        (or FAIL, with the count,
//                                                    saying whether it would
//                                                    be recorded all the same)

#include <string>

namespace corvale::check {

class CheckReport {
 public:
  void Ok(const std::string& subject, const std::string& found);
  void Fail(const std::string& subject, const std::string& cause, const std::string& remedy);
  // A failure that leaves a movement recorded and puts only its report to
  // the web service (or the record of an unconfirmed one) at risk.
  void FailReport(const std::string& subject, const std::string& cause, const std::string& remedy);
  // Something a run may trip over, or something amiss that does not stop a
  // movement (one server of several down); not counted as a failure.
  void Warn(const std::string& subject, const std::string& cause, const std::string& remedy);
  // A value found, neither good nor bad in itself.
  void Detail(const std::string& text);
  // The last line; returns the exit status, 0 when no check failed, else 1.
  int Summary();

  int Failures() const { return failures_; }

 private:
  void Line(const char* mark, const std::string& text);
  int failures_ = 0;
  int reportFailures_ = 0;
};

}  // namespace corvale::check
