// The two builds side by side: each case runs the Linux corvale and
// corvale.exe under Wine against a database and a loopback peer of their own,
// both set up alike, and compares everything a shop can see: exit status,
// standard output and error, the run log, the tables and the request bytes.
//
// Before comparing, only the differences the two systems are meant to have
// are taken out, each by name:
//   - folder:            each install's folder (a Windows path on drive Z:
//                        for corvale.exe) reads "<install>";
//   - code page:         corvale.exe writes in the ANSI code page Wine gives
//                        the C.UTF-8 locale (1252), read back as UTF-8;
//   - regional formats:  the error record's date and time follow each
//                        system's own pictures, so tabweberr is compared
//                        without them;
//   - peer port:         each run has its own peer, so "Host:" names
//                        another port.
// Anything else that differs is a drift between the builds.

#include <gtest/gtest.h>
#include <iconv.h>

#include <functional>
#include <string>
#include <vector>

#include "ShopFixture.h"
#include "support/HttpPeer.h"

namespace corvale::test {
namespace {

// One scenario run the same way on both builds. A case written with only four values keeps
// `replies` empty, so `RunOn` gives the peer a single confirming reply, and keeps `reshape` as the
// identity, so the settings file is written as plain text.
struct Case {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> ini;     // after the database's lines; "{url}" is the peer's address
  std::string shopSql;              // rows added to the shop for this case
  std::vector<PeerAction> replies;  // empty: every post confirmed
  // The settings file's bytes made from its text (UTF-16, a byte-order mark, …).
  std::function<std::string(const std::string&)> reshape = [](const std::string& t) { return t; };
};

// What one run left behind, normalised.
struct Seen {
  int exitCode = -1;
  std::string out;
  std::string err;
  Lines log;
  Lines disponibile;
  Lines weberr;
  // Raw request bytes as the peer received them, with only the peer's port masked; they are not
  // passed through `normal`.
  std::vector<std::string> requests;
};

// With an empty `from` the text is returned unchanged, because `find("")` would match at every
// position and the loop would never end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), to), at += to.size();
  return text;
}

// Converts the whole byte string from CP1252 to UTF-8 with iconv in a single call.
std::string FromCp1252(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  // `iconv_open` reports failure as `(iconv_t)-1`; throwing makes the case fail outright instead
  // of comparing undecoded bytes.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP1252 converter");
  // Each CP1252 byte is one character, and its UTF-8 form takes at most three bytes, so three
  // bytes per input byte plus a small margin always holds the result.
  std::string out(bytes.size() * 3 + 4, '\0');
  // iconv's POSIX signature takes `char**` for its input, even though it only reads through it.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // Trims the buffer to the bytes actually written: the full size minus what iconv left unused.
  out.resize(out.size() - outLeft);
  return out;
}

// Runs each case once on the Linux build and once on the build under test, then compares what each
// left behind.
class Differential : public ::testing::Test {
 protected:
  // Every call builds its own database, peer and install, so the two runs of a case share no
  // state. The peer must exist before the settings are written, because its URL goes into them.
  Seen RunOn(const BuiltProgram& program, const Case& c) const {
    PgTestDb db;
    // The common shop rows go in first; the case's own SQL then updates or adds to them.
    db.Exec(kShopRows);
    if (!c.shopSql.empty()) db.Exec(c.shopSql);
    HttpPeer peer(c.replies.empty()
                      ? std::vector<PeerAction>{PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))}
                      : c.replies);
    std::vector<std::string> extra;
    for (const std::string& line : c.ini)
      extra.push_back(ReplaceAll(line, "{url}", peer.Url("/s")));
    // `reshape` receives the complete settings text, database lines included, so a re-encoding
    // such as UTF-16 covers the whole file.
    CorvaleInstall install(c.reshape(db.IniText(extra)), "corvale", program);
    RunOptions options;
    // Set the same way for both builds, so the locale difference left over is the one `normal`
    // undoes.
    options.env["LC_ALL"] = "C.UTF-8";
    RunResult r = install.Run(c.args, options);
    // Stopping the peer before reading `Requests()` means every request of the run has been
    // recorded.
    peer.Stop();

    // On Windows the text is decoded first, so the install path is searched for in the same UTF-8
    // form the Linux run produces.
    const auto normal = [&](std::string text) {
      if (program.Windows()) {
        text = FromCp1252(text);
        text = ReplaceAll(text, WindowsPath(install.Dir()), "<install>");
      }
      return ReplaceAll(text, install.Dir(), "<install>");
    };
    Seen seen;
    seen.exitCode = r.exitCode;
    seen.out = normal(r.out);
    seen.err = normal(r.err);
    for (const std::string& line : install.LogMessages()) seen.log.push_back(normal(line));
    // Ordering by the first two columns makes the row order independent of insert order, so the
    // two runs line up row for row.
    seen.disponibile = RowsOf(db, "select * from tabdisponibile order by 1, 2");
    // Lists the compared columns explicitly instead of using `select *`.
    seen.weberr =
        RowsOf(db,
               "select codicenegozio, barcode, cpf, articolo, colore, taglia, postgl, qta "
               "from tabweberr order by 1, 2");
    for (const std::string& request : peer.Requests())
      seen.requests.push_back(
          ReplaceAll(request, "127.0.0.1:" + std::to_string(peer.Port()), "127.0.0.1:<port>"));
    return seen;
  }

  // Uses `EXPECT` rather than `ASSERT`, so every difference in a case is reported, and the next
  // case still runs.
  void Compare(const Case& c) const {
    // Labels any failure below with the case's name.
    SCOPED_TRACE(c.name);
    const Seen onLinux = RunOn(BuiltProgram{CORVALE_LINUX_BIN, {}}, c);
    const Seen onWindows = RunOn(BuiltProgram::UnderTest(), c);
    // Both error streams are printed, so a status mismatch shows each build's reason.
    EXPECT_EQ(onLinux.exitCode, onWindows.exitCode) << onLinux.err << "\n" << onWindows.err;
    EXPECT_EQ(onLinux.out, onWindows.out);
    EXPECT_EQ(onLinux.err, onWindows.err);
    EXPECT_EQ(onLinux.log, onWindows.log);
    EXPECT_EQ(onLinux.disponibile, onWindows.disponibile);
    EXPECT_EQ(onLinux.weberr, onWindows.weberr);
    EXPECT_EQ(onLinux.requests, onWindows.requests);
  }
};

// tabvarcpf marks C7/K2 for a report.
const char* const kMarked = "insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)";

// Writes the UTF-16 little-endian mark, then widens each byte on its own into a two-byte unit, low
// byte first. This is correct only for ASCII input.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// A body in UTF-16 (big-endian) or UTF-32 (little-endian) with its mark.
std::string Wide(const std::string& ascii, std::size_t width, bool bigEndian) {
  std::string out;
  // The four-byte mark needs an explicit length, because the literal starts with NUL bytes.
  // Reversing the big-endian mark gives the little-endian one.
  const std::string mark = width == 2 ? std::string("\xFE\xFF") : std::string("\0\0\xFE\xFF", 4);
  out += bigEndian ? mark : std::string(mark.rbegin(), mark.rend());
  for (char c : ascii) {
    std::string unit(width, '\0');
    // The character byte goes in the last position of a big-endian unit and the first of a
    // little-endian one; for example, width 4 little-endian turns `{` into `{` followed by three
    // zero bytes.
    unit[bigEndian ? width - 1 : 0] = c;
    out += unit;
  }
  return out;
}

// "reqCode":"200" in EBCDIC (code page 37).
std::string Ebcdic037Confirmation() {
  // Maps only the characters that occur in the confirmation body.
  std::string out;
  for (char c : std::string(R"({"reqCode":"200"})")) {
    switch (c) {
      case '{':
        out += '\xC0';
        break;
      case '}':
        out += '\xD0';
        break;
      case '"':
        out += '\x7F';
        break;
      case ':':
        out += '\x7A';
        break;
      case 'r':
        out += '\x99';
        break;
      case 'e':
        out += '\x85';
        break;
      case 'q':
        out += '\x98';
        break;
      case 'C':
        out += '\xC3';
        break;
      case 'o':
        out += '\x96';
        break;
      case 'd':
        out += '\x84';
        break;
      case '2':
        out += '\xF2';
        break;
      case '0':
        out += '\xF0';
        break;
      default:
        // Any character outside the map stops the test, rather than emitting a wrong byte.
        throw std::logic_error("no EBCDIC for this character");
    }
  }
  return out;
}

TEST_F(Differential, Movements) {
  // Each argument is passed exactly as written, including empty, blank, quoted and non-ASCII ones.
  // The "no size type" case clears `codicetipotgl` on every `tabart` row.
  const Case cases[] = {
      {"new item", {"N1~ABCDEFGHIJ04~3"}, {}, ""},
      {"existing item, return", {"N2~ABCDEFGHIJ04~-2.5"}, {}, ""},
      {"trailing fields", {"N1~ABCDEFGHIJ04~3~x~"}, {}, ""},
      {"blanks around the quantity", {"N1~ABCDEFGHIJ04~ 3 "}, {}, ""},
      {"two fields", {"N1~ABCDEFGHIJ04"}, {}, ""},
      {"quantity with a comma", {"N1~ABCDEFGHIJ04~3,5"}, {}, ""},
      {"unknown shop", {"N9~ABCDEFGHIJ04~1"}, {}, ""},
      {"unknown barcode", {"N1~ZZZZZZZZZZ04~1"}, {}, ""},
      {"size position without a label", {"N1~ABCDEFGHIJ99~1"}, {}, ""},
      {"no size type", {"N1~ABCDEFGHIJ04~1"}, {}, "update tabart set codicetipotgl = 'T0'"},
      {"quote in the shop code", {"N1' or '1'='1~ABCDEFGHIJ04~1"}, {}, ""},
      {"letters outside ASCII", {"Citt\xC3\xA0~ABCDEFGHIJ04~1"}, {}, ""},
      {"empty first argument", {"", "N1~ABCDEFGHIJ04~2"}, {}, ""},
      {"blank argument", {"   "}, {}, ""},
      {"no argument", {}, {}, ""},
      {"version", {"--version"}, {}, ""},
  };
  for (const Case& c : cases) Compare(c);
}

TEST_F(Differential, SettingsFiles) {
  // Turns every LF into CR LF, so each settings line ends in CR LF.
  const auto crlf = [](const std::string& t) { return ReplaceAll(t, "\n", "\r\n"); };
  const Case cases[] = {
      {"CR LF lines", {"N1~ABCDEFGHIJ04~1"}, {}, "", {}, crlf},
      {"UTF-16 with a mark", {"N1~ABCDEFGHIJ04~1"}, {}, "", {}, Utf16Le},
      {"UTF-8 with a mark",
       {"N1~ABCDEFGHIJ04~1"},
       {},
       "",
       {},
       [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
      {"section and keys in other cases",
       {"N1~ABCDEFGHIJ04~1"},
       {},
       "",
       {},
       [](const std::string& t) {
         // Changes the letter case of the section name and puts blanks around the key and the
         // equals sign, so both builds must match them alike.
         return ReplaceAll(ReplaceAll(t, "[Configurazione]", "[CONFIGURAZIONE]"),
                           "NomeDb=", "  nomedb  =  ");
       }},
      {"wrong password",
       {"N1~ABCDEFGHIJ04~1"},
       {},
       "",
       {},
       [](const std::string& t) { return ReplaceAll(t, "Password=", "Password=x"); }},
      {"quoted Url and MaxRetry in hexadecimal",
       {"N1~ABCDEFGHIJ04~1"},
       {"Url=\"{url}\"", "MaxRetry=$2"},
       kMarked,
       {PeerAction::Reply(OkReply("no"))}},
      {"MaxRetry not a number",
       {"N1~ABCDEFGHIJ04~1"},
       {"Url={url}", "MaxRetry=due"},
       kMarked,
       {PeerAction::Reply(OkReply("no"))}},
  };
  for (const Case& c : cases) Compare(c);
}

TEST_F(Differential, Replies) {
  // Builds a reply list of one 200 response with the given content type and body.
  const auto reply = [](const std::string& contentType, const std::string& body) {
    return std::vector<PeerAction>{PeerAction::Reply(OkReply(body, contentType))};
  };
  const std::string confirmed = R"({"reqCode":"200"})";
  // `MaxRetry=1` allows one retry, which the "confirmed after a retry" case uses after its 500
  // reply.
  const std::vector<std::string> ini = {"Url={url}", "MaxRetry=1"};
  // The chunked reply splits the confirmation into chunks of 5 bytes (`{"req`) and 0xc = 12 bytes
  // (`Code":"200"}`), followed by the zero-size final chunk.
  const Case cases[] = {
      {"confirmed", {"N1~ABCDEFGHIJ04~3"}, ini, kMarked},
      {"confirmed after a retry",
       {"N1~ABCDEFGHIJ04~3"},
       ini,
       kMarked,
       {PeerAction::Reply("HTTP/1.1 500 Errore\r\nContent-Length: 0\r\n\r\n"),
        PeerAction::Reply(OkReply(confirmed))}},
      {"never confirmed", {"N2~ABCDEFGHIJ04~-1"}, ini, kMarked, reply("text/plain", "ok")},
      {"chunked",
       {"N1~ABCDEFGHIJ04~3"},
       ini,
       kMarked,
       {PeerAction::Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"req\r\n"
                          "c\r\nCode\":\"200\"}\r\n0\r\n\r\n")}},
      {"closed at once", {"N1~ABCDEFGHIJ04~3"}, ini, kMarked, {PeerAction::CloseAtOnce()}},
      {"refused", {"N1~ABCDEFGHIJ04~3"}, {"Url=http://127.0.0.1:1/s", "MaxRetry=0"}, kMarked},
      {"no colour mark", {"N1~ABCDEFGHIJ04~3"}, ini, ""},
      {"utf-16 big-endian with a mark",
       {"N1~ABCDEFGHIJ04~3"},
       ini,
       kMarked,
       reply("text/plain; charset=utf-16", Wide(confirmed, 2, true))},
      {"unicode little-endian",
       {"N1~ABCDEFGHIJ04~3"},
       ini,
       kMarked,
       reply("text/plain; charset=unicode", Wide(confirmed, 2, false))},
      {"UTF-32 little-endian with a mark",
       {"N1~ABCDEFGHIJ04~3"},
       ini,
       kMarked,
       reply("text/plain; charset=UTF-32", Wide(confirmed, 4, false))},
      {"EBCDIC",
       {"N1~ABCDEFGHIJ04~3"},
       ini,
       kMarked,
       reply("text/plain; charset=IBM037", Ebcdic037Confirmation())},
      {"bare code page number",
       {"N1~ABCDEFGHIJ04~3"},
       ini,
       kMarked,
       reply("text/plain; charset=37", Ebcdic037Confirmation())},
      {"windows-1252",
       {"N1~ABCDEFGHIJ04~3"},
       ini,
       kMarked,
       reply("text/plain; charset=windows-1252", "\x80 " + confirmed)},
  };
  for (const Case& c : cases) Compare(c);
}

TEST_F(Differential, ShopRows) {
  // `MaxRetry=0` gives each case a single post attempt.
  const std::vector<std::string> ini = {"Url={url}", "MaxRetry=0"};
  // "rejected insert" adds a `not valid` check: PostgreSQL skips checking rows already present,
  // but any new row with a quantity of 0 or more is refused.
  const Case cases[] = {
      {"area with blanks is the warehouse", {"N2~ABCDEFGHIJ04~1"}, ini, kMarked},
      {"no area: the shop code",
       {"N1~ABCDEFGHIJ04~1"},
       ini,
       std::string(kMarked) + ";update tabneg set areageografica = null"},
      {"a blank marks the variant",
       {"N1~ABCDEFGHIJ04~1"},
       ini,
       "insert into tabvarcpf values ('C7', 'K2', null, ' ', null, null)"},
      {"letters outside ASCII in the size label",
       {"N1~ABCDEFGHIJ04~1"},
       ini,
       std::string(kMarked) + ";update tabtipotgl set tgl04 = 'Unic\xC3\xA0'"},
      {"rejected insert",
       {"N1~ABCDEFGHIJ04~1"},
       {},
       "alter table tabdisponibile add check (qta < 0) not valid"},
  };
  // Each row case is compared in turn on both builds.
  for (const Case& c : cases) Compare(c);
}

}  // namespace
}  // namespace corvale::test
