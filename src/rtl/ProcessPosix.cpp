#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <vector>

extern char** environ;

#include "rtl/Process.h"

namespace corvale {
namespace {

// The link text of a /proc/self entry ("" when it cannot be read), without
// the mark the kernel appends when the file or folder it names was removed
// or replaced.
std::string ProcLink(const char* entry) {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = readlink(entry, buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string name(buf.data(), static_cast<std::size_t>(n));
  const std::string deleted = " (deleted)";
  if (name.size() > deleted.size() && name.ends_with(deleted))
    name.resize(name.size() - deleted.size());
  return name;
}

}  // namespace

const char kPathSeparator = '/';

std::string ExePath() {
  static const std::string path = ProcLink("/proc/self/exe");
  return path;
}

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string CurrentDir() {
  std::vector<char> buf(PATH_MAX + 1);
  if (getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
  // A current directory that was removed still has a name to report: the
  // kernel keeps it, marked as deleted.
  return ProcLink("/proc/self/cwd");
}

void RemoveEnvironmentVariables(const std::string& prefix) {
  std::vector<std::string> names;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (entry.starts_with(prefix)) names.emplace_back(entry.substr(0, entry.find('=')));
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}

void ProtectProcess() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void LoadDatabaseLibrary() {}

void UseLocaleWithUntranslatedMessages() {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_MESSAGES, "C");
}

void PrepareStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free number, which is `fd` itself here.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  signal(SIGPIPE, SIG_IGN);
}

namespace {

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void WriteStandardOutput(const std::string& text) { WriteAll(STDOUT_FILENO, text); }

void WriteStandardError(const std::string& text) { WriteAll(STDERR_FILENO, text); }

}  // namespace corvale
