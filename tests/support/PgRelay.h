#pragma once
// A loopback relay between the program under test and the database server
// (or PgBouncer) that breaks connections at chosen points of the PostgreSQL
// protocol: it reads the client's messages enough to recognise the commit
// and counts them, and reads the server's to find the end of an answer. It
// serves every connection in a thread of its own, so a test can run the
// built program through it.
//
// The program always connects to port 5432, so the relay listens on a
// loopback address of its own: $CORVALE_PG_RELAY_ADDRESS, else 127.0.0.81.

#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "rtl/FileDescriptorPosix.h"

namespace corvale::test {

// Where and how a connection is broken: both sides are closed at once.
struct RelayCut {
  enum class At {
    kCommit,   // the first message of a commit ("commit" as a query or a parse)
    kMessage,  // the client's `message`-th message after the start-up packet
  };
  enum class When {
    kBeforeSending,  // that message never reaches the server
    kAfterAnswer,    // the server gets it and answers; the answer never reaches the client
  };
  At at = At::kCommit;
  When when = When::kAfterAnswer;
  int message = 0;
};

class PgRelay {
 public:
  // Relays every connection to Address():5432 on to `target`:5432, breaking
  // none until told. Throws std::runtime_error when it cannot listen.
  explicit PgRelay(const std::string& target);
  // Stops, closing every connection, and joins the thread.
  ~PgRelay();
  PgRelay(const PgRelay&) = delete;
  PgRelay& operator=(const PgRelay&) = delete;

  static std::string Address();

  // Every connection accepted from now on is broken as `cut` says; with
  // `refuseAfterCut`, the first break also closes the listening socket, so
  // that every later connection is refused.
  void CutEvery(RelayCut cut, bool refuseAfterCut = false);
  // About one connection in `oneIn` accepted from now on is broken at a point
  // drawn from a generator seeded with `seed`: half at the commit (before it
  // reaches the server or after its answer), half at any message.
  void CutAtRandom(unsigned seed, int oneIn);
  // Connections broken so far.
  int Cuts() const;

 private:
  struct Link;
  void Serve();
  std::unique_ptr<RelayCut> PlanFor();
  // Forwards what arrived on one side of `link`; false when the link ends.
  bool FromClient(Link& link);
  bool FromServer(Link& link);

  const std::string target_;
  FileDescriptor listen_;
  FileDescriptor stop_;  // an eventfd, readable once the relay is to stop
  mutable std::mutex mutex_;
  enum class Mode { kNone, kEvery, kRandom } mode_ = Mode::kNone;
  RelayCut cut_;
  bool refuseAfterCut_ = false;
  int oneIn_ = 0;
  std::mt19937 random_;
  int cuts_ = 0;
  std::thread thread_;
};

}  // namespace corvale::test
