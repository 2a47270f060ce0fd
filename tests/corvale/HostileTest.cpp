// The built program among hostile surroundings: a current folder that
// another account may write to (links, a FIFO or a lock in place of the run
// log), values that try to forge log lines or drive a terminal, and a web
// service that trickles its reply. Root runs corvale, the user nobody plays
// the other account.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "ShopFixture.h"
#include "rtl/FileDescriptorPosix.h"
#include "support/HttpPeer.h"

namespace corvale::test {
namespace {

constexpr uid_t kNobody = 65534;

// Another account holding a shared lock on the file at `path` (opened for
// reading only, as the file's rights let anyone) until the object goes.
// When the tests do not run as root, the holder is this account.
class SharedLockHolder {
 public:
  explicit SharedLockHolder(const std::string& path) {
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      bool dropped = geteuid() != 0 ||
                     (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
      const int fd = dropped ? open(path.c_str(), O_RDONLY) : -1;
      char answer = fd >= 0 && flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &answer, 1);
      (void)!read(release[0], &answer, 1);  // returns when the test closes its end
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 'n';
    if (pid_ > 0 && read(ready[0], &answer, 1) != 1) answer = 'n';
    close(ready[0]);
    held_ = answer == 'y';
  }
  ~SharedLockHolder() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  SharedLockHolder(const SharedLockHolder&) = delete;
  SharedLockHolder& operator=(const SharedLockHolder&) = delete;
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

class HostileTest : public ShopTest {
 protected:
  HostileTest() {
    chmod(base_.Path().c_str(), 0755);
    // World-writable and without the sticky bit: the kernel's protection
    // of links in sticky folders does not apply.
    mkdir(shared_.c_str(), 0777);
    chmod(shared_.c_str(), 0777);
  }

  RunResult RunInShared(const std::string& movement, int timeoutMs = 30000) const {
    RunOptions options;
    options.cwd = shared_;
    options.timeoutMs = timeoutMs;
    return install_.Run({movement}, options);
  }

  TempDir base_;
  const std::string shared_ = base_ / "cassa";
  const std::string log_ = shared_ + "/corvale.log";
};

// A file of root's, with a Ctrl-Z among its last bytes that a log append
// would cut at.
const std::string kRootsFile = "root:x:0:0:root:/root:/bin/bash\n\x1a trailing bytes\n";

// Whatever another account puts in place of the log, a run of root's
// neither follows it nor trims or writes the file it leads to: it ends at
// its first line, before anything is written to the database.
TEST_F(HostileTest, LogThatIsNotAFileOfItsOwnIsRefused) {
  const std::string target = base_ / "passwd";
  struct Case {
    std::string name;
    std::function<void()> plant;
    std::string why;  // what standard error says after the log's name
  };
  const std::string symbolic = "a symbolic link, which is never followed.";
  const Case cases[] = {
      {"symbolic link",
       [&] {
         ASSERT_EQ(symlink(target.c_str(), log_.c_str()), 0);
         ASSERT_EQ(lchown(log_.c_str(), kNobody, kNobody), 0);
       },
       symbolic},
      {"symbolic link to a file not there yet",
       [&] {
         ASSERT_EQ(symlink((base_ / "ld.so.preload").c_str(), log_.c_str()), 0);
         ASSERT_EQ(lchown(log_.c_str(), kNobody, kNobody), 0);
       },
       symbolic},
      {"hard link", [&] { ASSERT_EQ(link(target.c_str(), log_.c_str()), 0); },
       "a file with hard links to it."},
  };
  for (const Case& c : cases) {
    WriteFile(target, kRootsFile);
    unlink(log_.c_str());
    c.plant();
    RunResult r = RunInShared("N1~ABCDEFGHIJ04~3");
    EXPECT_FALSE(r.timedOut) << c.name;
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(r.err, "corvale: File access denied. " + log_ + ": " + c.why + "\n") << c.name;
    EXPECT_EQ(ReadFile(target), kRootsFile) << c.name;
    EXPECT_FALSE(FileExists(base_ / "ld.so.preload")) << c.name;
  }
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// A FIFO named like the log, held open and full, ends the run at once
// instead of holding the till in a write for ever.
TEST_F(HostileTest, FifoInPlaceOfTheLogEndsTheRunAtOnce) {
  ASSERT_EQ(mkfifo(log_.c_str(), 0666), 0);
  FileDescriptor fifo(open(log_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(fifo.Valid());
  const std::string chunk(4096, 'x');
  while (write(fifo.Get(), chunk.data(), chunk.size()) > 0) {
  }
  RunResult r = RunInShared("N1~ABCDEFGHIJ04~3", 10000);
  EXPECT_FALSE(r.timedOut);
  EXPECT_LT(r.seconds, 1.0);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvale: File access denied. " + log_ + ": not a regular file.\n");
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// Anyone who may read the log may lock it: the run waits for the lock 5
// seconds, then ends with the error of its first line, the log unchanged
// and nothing written to the database.
TEST_F(HostileTest, LogLockedByAnotherAccountEndsTheRunAfterFiveSeconds) {
  const std::string earlier = "01/02/2015 - 10:00:00 LeggiDb - Parametri - N1~X~1\r\n";
  WriteFile(log_, earlier);
  ASSERT_EQ(chmod(log_.c_str(), 0644), 0);
  SharedLockHolder holder(log_);
  ASSERT_TRUE(holder.Held());
  RunResult r = RunInShared("N1~ABCDEFGHIJ04~3");
  EXPECT_FALSE(r.timedOut);
  EXPECT_GE(r.seconds, 4.5);
  EXPECT_LT(r.seconds, 15.0);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "corvale: I/O error 11. " + log_ + ": locked by another program for over 5 seconds.\n");
  EXPECT_EQ(ReadFile(log_), earlier);
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// Every line of `log` is a stamped line of its own.
void ExpectOnlyStampedLines(const std::string& log) {
  const std::regex stamped(R"(\d\d/\d\d/\d{4} - \d\d:\d\d:\d\d LeggiDb - [^\x00-\x1f\x7f]*)");
  std::size_t pos = 0;
  while (pos < log.size()) {
    const std::size_t end = log.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << log;
    const std::string line = log.substr(pos, end - pos);
    EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    pos = end + 2;
  }
}

// A line forged into the argument, with a terminal's title and clear
// sequences: the log keeps one line per message and standard error one
// line, each with the control characters written as \xNN.
TEST_F(HostileTest, ControlCharactersOfTheArgumentAreWrittenEscaped) {
  const std::string forged =
      "N1~ABCDEFGHIJ04~3\r\n01/02/2015 - 10:00:00 LeggiDb - Errore Post\x1b]0;cassa\x07\x1b[2J";
  const std::string shown =
      "N1~ABCDEFGHIJ04~3\\x0D\\x0A01/02/2015 - 10:00:00 LeggiDb - Errore "
      "Post\\x1B]0;cassa\\x07\\x1B[2J";
  RunResult r = Run(forged);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(r.err.find_first_of("\r\x1b\x07"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
  ExpectOnlyStampedLines(install_.Log());
  const Lines log = install_.LogMessages();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "LeggiDb - Parametri - " + shown);
  EXPECT_EQ(log[1], "LeggiDb - Movimento non valido - " + shown);
  EXPECT_EQ(log[2].rfind("LeggiDb - Errore - Movimento non valido - " + shown, 0), 0u) << log[2];
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// The same from a database value: the log line stays one line, while the
// post carries the value as the service has always received it, unencoded
// (a line break in it starts another field).
TEST_F(HostileTest, ControlCharactersOfADatabaseValueAreWrittenEscaped) {
  db_.Exec(
      "alter table tabneg alter column areageografica type varchar(200);"
      "insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null);"
      "insert into tabneg (codicenegozio, areageografica) values ('N3', E'Nord\\r\\n01/02/2015 - "
      "10:00:00 LeggiDb - Errore Post\\x1b[2J\\x07')");
  HttpPeer peer({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  UseIni({"Url=" + peer.Url("/stock"), "MaxRetry=0"});
  RunResult r = Run("N3~ABCDEFGHIJ04~1");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ExpectOnlyStampedLines(install_.Log());
  const Lines log = install_.LogMessages();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1],
            "LeggiDb - Area Geografica - Nord\\x0D\\x0A01/02/2015 - 10:00:00 LeggiDb - Errore "
            "Post\\x1B[2J\\x07");
  ASSERT_EQ(peer.Requests().size(), 1u);
  EXPECT_NE(peer.Requests()[0].find("\r\n\r\nwarehouse_reference=Nord&01/02/2015 - 10:00:00 "
                                    "LeggiDb - Errore Post\x1b[2J\x07&product_reference=C7&"),
            std::string::npos)
      << peer.Requests()[0];
}

// A service that sends its reply a byte every 10 seconds never trips the
// 30 seconds between bytes; the whole reply's bound ends the attempt 30
// seconds after the request, so a run lasts at most (MaxRetry + 1) x 51
// seconds (21 to connect, 30 for the reply), not minutes.
TEST_F(HostileTest, TricklingServiceIsGivenUpAfterThirtySeconds) {
  db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  HttpPeer peer({PeerAction::Drip("HTTP/1.0 200 OK\r\n", 10000)});
  UseIni({"Url=" + peer.Url("/stock"), "MaxRetry=0"});
  RunOptions options;
  options.timeoutMs = 200000;
  RunResult r = install_.Run({"N1~ABCDEFGHIJ04~1"}, options);
  EXPECT_FALSE(r.timedOut);
  EXPECT_GE(r.seconds, 29.0);
  EXPECT_LT(r.seconds, 51.0);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(peer.Requests().size(), 1u);
  EXPECT_EQ(install_.LogMessages().back(), "LeggiDb - Errore Post");
  EXPECT_EQ(db_.Scalar("select count(*) from tabweberr").value_or(""), "1");
}

}  // namespace
}  // namespace corvale::test
