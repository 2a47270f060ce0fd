#include "uBaseIni/ScriviLog.h"

#include "rtl/CodePage.h"
#include "rtl/Process.h"
#include "rtl/Text.h"
#include "uBaseIni/AppendLogLine.h"

namespace corvale {
namespace {

// What the log takes from the locale, fixed at the first line of the process
// as the original fixed it at start.
struct LogFormat {
  RegionalFormats regional = RegionalFormats::FromLocale();
  std::string codePage = LocaleCodePage();
};

const LogFormat& FormatOfTheProcess() {
  static const LogFormat format;
  return format;
}

}  // namespace

std::string LogFileName(const std::string& exePath) {
  std::string name = FileNameOf(exePath);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name + ".log";
}

std::string FormatLogLine(const std::tm& when, const RegionalFormats& formats,
                          std::string_view message) {
  std::string line = FormatLogDate(when, formats);
  line += " - ";
  line += FormatLongTime(when, formats);
  line += ' ';
  // The message may carry the argument, a database value or a server's
  // words: none of them may end the line or start another.
  line += EscapeControls(message);
  return line;
}

std::string LogFullName() {
  const std::string name = LogFileName(ExePath());
  const std::string dir = CurrentDir();
  return dir.empty() || dir.back() == kPathSeparator ? dir + name : dir + kPathSeparator + name;
}

void ScriviLog(const std::string& message) {
  const std::tm when = LocalTimeNow();
  const LogFormat& format = FormatOfTheProcess();
  AppendLogLine(LogFileName(ExePath()), LogFullName(),
                FromUtf8(FormatLogLine(when, format.regional, message), format.codePage));
}

void CheckLogAppendable() { CheckAppendable(LogFileName(ExePath()), LogFullName()); }

}  // namespace corvale
