/*
 * Relays PostgreSQL connections through one thread that polls a stop eventfd, the listening socket
 * and both sockets of every Link. The bytes from each side are buffered per link and cut into
 * whole protocol messages before they are forwarded, so a planned break always falls between
 * messages. When a link is accepted, PlanFor draws its RelayCut under mutex_ from the mode that
 * CutEvery or CutAtRandom set. FromClient counts the client's messages and decides when the cut is
 * due; while the link is holding, FromServer swallows the answer and breaks at its end. Erasing a
 * link closes both of its sockets, and planned breaks are counted under the mutex for Cuts.
 */
#include "support/PgRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <stdexcept>
#include <string_view>

namespace corvale::test {
namespace {

constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssRequest = 80877104;

// Reads four bytes at `at` in network byte order; the caller makes sure they are there. The bytes
// 00 00 00 0D give 13.
std::uint32_t Int32At(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The length of the first whole message in `bytes` (0 while it is incomplete):
// typed ("T" + int32 length counting itself), or the untyped start-up packet.
std::size_t WholeMessage(const std::string& bytes, bool typed) {
  // A typed "Q" with length 13 is whole at 14 bytes: the type byte plus the 13 the length counts.
  // An untyped start-up packet of length 8 is whole at 8 bytes.
  const std::size_t head = typed ? 1 : 0;
  if (bytes.size() < head + 4) return 0;
  const std::size_t length = head + Int32At(bytes, head);
  return bytes.size() >= length ? length : 0;
}

// True for a simple query or a parse whose text is a commit.
bool IsCommit(std::string_view message) {
  if (message.empty() || (message[0] != 'Q' && message[0] != 'P')) return false;
  // The body starts after the type byte and the four-byte length.
  std::string_view body = message.substr(5);
  // A parse starts with the statement name, which ends with a NUL and is skipped. Without a NUL,
  // npos + 1 wraps to 0 and the body stays whole.
  if (message[0] == 'P') body = body.substr(std::min(body.size(), body.find('\0') + 1));
  // The text ends at its NUL; what comes after it in a parse is ignored.
  body = body.substr(0, body.find('\0'));
  std::string text;
  // Spaces, semicolons, newlines and tabs are dropped and ASCII capitals are lowered, so
  // "COMMIT;\n" and " End " match, while "commit work" turns into "commitwork" and does not.
  for (char c : body)
    if (c != ' ' && c != ';' && c != '\n' && c != '\t')
      text += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text == "commit" || text == "end";
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Appends what `fd` has to `into`; false at its end or on an error.
bool Receive(int fd, std::string& into) {
  // Makes a single recv per call, run only after poll reported the socket, so each readiness is
  // one read of up to 16 KiB.
  char buffer[16384];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
}

// A blocking connect to `address`:5432. Any failure gives an invalid FileDescriptor, and Serve
// then drops the client.
FileDescriptor ConnectTo(const std::string& address) {
  FileDescriptor fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(5432);
  if (!fd.Valid() || inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 ||
      connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return FileDescriptor();
  return fd;
}

}  // namespace

struct PgRelay::Link {
  FileDescriptor client;
  FileDescriptor server;
  // These buffers keep a partial message from one read to the next.
  std::string fromClient;
  std::string fromServer;
  bool startedUp = false;  // the start-up packet has gone by
  int messages = 0;        // typed messages from the client so far
  // Null for a link that is never broken.
  std::unique_ptr<RelayCut> plan;
  bool holding = false;  // the cut is due at the end of the server's answer
  bool cut = false;      // broken as planned
};

std::string PgRelay::Address() {
  // An empty variable counts as unset.
  const char* address = std::getenv("CORVALE_PG_RELAY_ADDRESS");
  return address && *address ? address : "127.0.0.81";
}

PgRelay::PgRelay(const std::string& target)
    : target_(target),
      listen_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(5432);
  const int one = 1;
  if (!listen_.Valid() || !stop_.Valid() ||
      inet_pton(AF_INET, Address().c_str(), &addr.sin_addr) != 1 ||
      setsockopt(listen_.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      bind(listen_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_.Get(), 128) != 0)
    throw std::runtime_error("PgRelay cannot listen on " + Address() +
                             ":5432: " + std::strerror(errno));
  // The thread starts only after every step has succeeded, so a throw leaves no thread behind.
  thread_ = std::thread([this] { Serve(); });
}

PgRelay::~PgRelay() {
  const std::uint64_t one = 1;
  // Makes the eventfd readable. Serve then returns and destroys its links, which closes every
  // connection, and join waits for it.
  [[maybe_unused]] ssize_t n = write(stop_.Get(), &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

// PlanFor reads these only when a connection is accepted, so links that are already open keep
// their plan.
void PgRelay::CutEvery(RelayCut cut, bool refuseAfterCut) {
  std::lock_guard lock(mutex_);
  mode_ = Mode::kEvery;
  cut_ = cut;
  refuseAfterCut_ = refuseAfterCut;
}

// `oneIn` is used as a divisor in PlanFor, so it must be positive.
void PgRelay::CutAtRandom(unsigned seed, int oneIn) {
  std::lock_guard lock(mutex_);
  mode_ = Mode::kRandom;
  random_.seed(seed);
  oneIn_ = oneIn;
}

int PgRelay::Cuts() const {
  std::lock_guard lock(mutex_);
  return cuts_;
}

std::unique_ptr<RelayCut> PgRelay::PlanFor() {
  std::lock_guard lock(mutex_);
  if (mode_ == Mode::kEvery) return std::make_unique<RelayCut>(cut_);
  // The first draw decides whether this link is broken: with oneIn 4, only a draw divisible by 4
  // makes a plan. Three further draws fill it in, so one seed gives the same sequence of plans in
  // accept order.
  if (mode_ != Mode::kRandom || random_() % static_cast<unsigned>(oneIn_) != 0) return nullptr;
  auto cut = std::make_unique<RelayCut>();
  cut->at = random_() % 2 ? RelayCut::At::kCommit : RelayCut::At::kMessage;
  cut->when = random_() % 2 ? RelayCut::When::kAfterAnswer : RelayCut::When::kBeforeSending;
  // A run sends about sixty messages; later numbers leave it whole.
  cut->message = 1 + static_cast<int>(random_() % 64);
  return cut;
}

bool PgRelay::FromClient(Link& link) {
  if (!Receive(link.client.Get(), link.fromClient)) return false;
  // The start-up packet has no type byte, so it is measured untyped until startedUp.
  for (std::size_t length; (length = WholeMessage(link.fromClient, link.startedUp)) != 0;) {
    const std::string message = link.fromClient.substr(0, length);
    link.fromClient.erase(0, length);
    if (!link.startedUp) {
      // An encryption request is answered with one byte and followed by the
      // real start-up packet.
      const std::uint32_t code = Int32At(message, 4);
      // After an encryption request startedUp stays false, so the next packet is read untyped as
      // well.
      link.startedUp = code != kSslRequest && code != kGssRequest;
    } else if (link.plan && !link.holding) {
      ++link.messages;
      // With kMessage and message 3, the third typed message after the start-up packet is due.
      const bool due = link.plan->at == RelayCut::At::kCommit ? IsCommit(message)
                                                              : link.messages == link.plan->message;
      if (due && link.plan->when == RelayCut::When::kBeforeSending) {
        link.cut = true;
        // The message is not forwarded; Serve erases the link, which closes both sides.
        return false;
      }
      // The message is forwarded, and FromServer will withhold the answer.
      if (due) link.holding = true;
    }
    // The start-up packet and encryption requests go through here as well.
    if (!SendAll(link.server.Get(), message)) return false;
  }
  return true;
}

bool PgRelay::FromServer(Link& link) {
  if (!Receive(link.server.Get(), link.fromServer)) return false;
  // startedUp changes only in FromClient, so anything the server sends before the real start-up
  // packet goes through raw.
  if (!link.startedUp) {
    // The one-byte answer to an encryption request.
    const bool sent = SendAll(link.client.Get(), link.fromServer);
    link.fromServer.clear();
    return sent;
  }
  for (std::size_t length; (length = WholeMessage(link.fromServer, true)) != 0;) {
    const std::string message = link.fromServer.substr(0, length);
    link.fromServer.erase(0, length);
    // The answer ends with ReadyForQuery; the client never sees it.
    if (link.holding) {
      // The messages before it are dropped, so the client gets none of the answer.
      if (message[0] == 'Z') {
        link.cut = true;
        return false;
      }
      continue;
    }
    if (!SendAll(link.client.Get(), message)) return false;
  }
  return true;
}

void PgRelay::Serve() {
  std::list<Link> links;
  bool listening = true;
  for (;;) {
    // The vector is rebuilt each pass so its entries follow the links list: the stop fd, the
    // listener (-1 once closed, which poll skips), then a client and server pair for each link.
    std::vector<pollfd> fds{{stop_.Get(), POLLIN, 0}, {listening ? listen_.Get() : -1, POLLIN, 0}};
    for (const Link& link : links) {
      fds.push_back({link.client.Get(), POLLIN, 0});
      fds.push_back({link.server.Get(), POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop wins over any other event; returning destroys every link.
    if (fds[0].revents) return;
    std::size_t at = 2;
    bool refuse = false;
    // `at` moves on by two for an erased link too, so the pairs keep matching the links.
    for (auto it = links.begin(); it != links.end(); at += 2) {
      bool alive = true;
      // revents also reports hang-up and errors; the recv then fails and the link ends.
      if (fds[at].revents) alive = FromClient(*it);
      if (alive && fds[at + 1].revents) alive = FromServer(*it);
      if (alive) {
        ++it;
        continue;
      }
      // Only planned breaks are counted; links that simply close are not.
      if (it->cut) {
        std::lock_guard lock(mutex_);
        ++cuts_;
        refuse = refuse || refuseAfterCut_;
      }
      it = links.erase(it);
    }
    if (refuse && listening) {
      // The listener is closed after the loop, so links that are already open carry on.
      listen_.Close();
      listening = false;
    }
    if (listening && fds[1].revents) {
      FileDescriptor client(accept4(listen_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      // A failed accept or a failed connect drops the client, whose descriptor closes as it goes
      // out of scope.
      if (!client.Valid()) continue;
      FileDescriptor server = ConnectTo(target_);
      if (!server.Valid()) continue;
      Link link;
      link.client = std::move(client);
      link.server = std::move(server);
      link.plan = PlanFor();
      links.push_back(std::move(link));
    }
  }
}

}  // namespace corvale::test
