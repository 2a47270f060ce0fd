// The built program in the surroundings a starter may give it: standard
// error closed or unread, a locale whose code page is not UTF-8 (or the bare
// C locale of cron). None of them may lose, misfile or half-write a movement.

#include <gtest/gtest.h>

#include <regex>

#include "ShopFixture.h"
#include "support/HttpPeer.h"
#include "support/LocaleDef.h"
#include "support/PgRelay.h"

namespace corvale::test {
namespace {

const std::string kInsertBox =
    "EUniError error new row for relation \"tabdisponibile\" violates check constraint "
    "\"qta_plausibile\"";

class SurroundingsTest : public ShopTest {
 protected:
  // A run whose insert the database refuses: status 2, the statement box on
  // standard error, and the rejection in the log.
  void RefuseLargeQuantities() {
    db_.Exec("alter table tabdisponibile add constraint qta_plausibile check (qta < 1000)");
  }
  RunResult RunIn(const std::string& movement, std::map<std::string, std::string> env) const {
    RunOptions options;
    options.env = std::move(env);
    return install_.Run({movement}, options);
  }
  // The environment of a run in `locale`, compiled into locales_.
  std::map<std::string, std::string> LocaleEnv(const std::string& locale) const {
    return {{"LOCPATH", locales_.Path()}, {"LC_ALL", locale}, {"LANG", locale}};
  }
  TempDir locales_;
};

// Nobody reading standard error, or no standard error at all, changes
// nothing: the run goes on, logs every line, and ends with its own status.
TEST_F(SurroundingsTest, StandardErrorClosedOrUnreadChangesNothing) {
  RefuseLargeQuantities();
  for (StdErr mode : {StdErr::kReaderGone, StdErr::kClosed}) {
    db_.Exec("delete from tabdisponibile where codicenegozio = 'N1'");
    const std::size_t before = install_.LogMessages().size();
    RunOptions options;
    options.stdErr = mode;
    RunResult r = install_.Run({"N1~ABCDEFGHIJ04~5000"}, options);
    const std::string shown = mode == StdErr::kClosed ? "closed" : "reader gone";
    EXPECT_EQ(r.exitCode, 2) << shown;
    Lines log = install_.LogMessages();
    ASSERT_EQ(log.size(), before + 7) << shown;
    EXPECT_EQ(log[before + 6], "LeggiDb - Comando rifiutato - " + kInsertBox) << shown;
    EXPECT_EQ(Disponibile(), Lines{kN2Row}) << shown;
  }

  // An error that ends the run still reaches the log.
  install_.WriteIni("[Configurazione]\nIp=" + RefusedAddress() + "\n");
  RunOptions options;
  options.stdErr = StdErr::kReaderGone;
  RunResult r = install_.Run({"N1~ABCDEFGHIJ04~3"}, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(install_.LogMessages().back().rfind("LeggiDb - Errore - connection to server", 0), 0u)
      << install_.LogMessages().back();
}

// Under an 8-bit locale whose time words are not ASCII, the log and the
// error record carry them, and the message on standard error comes in the
// locale's code page like the log.
TEST_F(SurroundingsTest, GreekEightBitLocaleKeepsTimesMessagesAndTheErrorRecord) {
  const std::string locale = CompileLocale(locales_, "el_GR", "ISO-8859-7");
  db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  HttpPeer peer({PeerAction::Reply("HTTP/1.1 500 Oops\r\n\r\n")});
  UseIni({"Url=" + peer.Url("/stock"), "MaxRetry=0"});
  RunResult r = RunIn("N1~ABCDEFGHIJ04~3", LocaleEnv(locale));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The time holds a blank of its own here, so the log is read as it stands.
  EXPECT_TRUE(install_.Log().ends_with(" LeggiDb - Errore Post\r\n")) << install_.Log();
  // "πμ" or "μμ": in the database as text, in the log in ISO-8859-7.
  Lines rows = Rows("select ora from tabweberr");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(rows[0], std::regex("\\d\\d:\\d\\d:\\d\\d (\xCF\x80|\xCE\xBC)\xCE\xBC")))
      << rows[0];
  EXPECT_TRUE(std::regex_search(install_.Log(), std::regex("\\d\\d:\\d\\d:\\d\\d [\xF0\xEC]\xEC ")))
      << install_.Log();
  EXPECT_EQ(install_.Log().find('?'), std::string::npos) << install_.Log();

  // "Αθήνα" in ISO-8859-7, with a quantity that is no number.
  const std::string athens = "\xC1\xE8\xDE\xED\xE1";
  r = RunIn(athens + "~ABCDEFGHIJ04~tre", LocaleEnv(locale));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("corvale: Movimento non valido - " + athens + "~ABCDEFGHIJ04~tre: ", 0), 0u)
      << r.err;
  EXPECT_NE(install_.Log().find(" LeggiDb - Errore - Movimento non valido - " + athens + "~"),
            std::string::npos);
}

// Under a Latin-1 locale whose language the client library speaks, its
// messages still come in English, never as German text in the wrong code
// page; the locale's own formats stay.
TEST_F(SurroundingsTest, ClientLibraryMessagesStayEnglishUnderATranslatedLocale) {
  const std::string locale = CompileLocale(locales_, "de_DE", "ISO-8859-1");
  // Nothing listens at the relay's address while no relay runs.
  UseIni({"Ip=" + PgRelay::Address()});
  RunResult r = RunIn("N1~ABCDEFGHIJ04~3", LocaleEnv(locale));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("corvale: connection to server at \"" + PgRelay::Address() +
                            "\", port 5432 failed: Connection refused",
                        0),
            0u)
      << r.err;
  // German dates: dd.mm.yyyy.
  EXPECT_TRUE(std::regex_search(install_.Log(), std::regex("^\\d\\d\\.\\d\\d\\.\\d{4} ")))
      << install_.Log();
}

// An argument that is not text in the locale's code page would be recorded
// under a shop or barcode nobody gave: it is refused, naming the code page.
TEST_F(SurroundingsTest, ArgumentTheLocaleCannotReadIsRefused) {
  struct Case {
    std::string locale, movement, codePage;
  } cases[] = {
      {"C", "Citt\xC3\xA0~ABCDEFGHIJ04~1~", "ANSI_X3.4-1968"},  // cron's bare environment
      {"C.UTF-8", "Citt\xE0~ABCDEFGHIJ04~1~", "UTF-8"},         // Latin-1 bytes
      {"C.UTF-8", "N1~ABCDEFGHIJ0\xC3~1~", "UTF-8"},            // a character cut short
  };
  for (const Case& c : cases) {
    RunResult r = RunIn(c.movement, {{"LC_ALL", c.locale}});
    EXPECT_EQ(r.exitCode, 1) << c.movement;
    EXPECT_NE(r.err.find("non e' leggibile nella codifica " + c.codePage), std::string::npos)
        << r.err;
    Lines log = install_.LogMessages();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 2].rfind("LeggiDb - Movimento non valido - ", 0), 0u);
  }
  EXPECT_EQ(Disponibile(), Lines{kN2Row});

  // The same shop code in a locale that reads it is a movement like any other.
  RunResult r = RunIn("Citt\xC3\xA0~ABCDEFGHIJ04~1~", {{"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Rows("select codicenegozio, qta from tabdisponibile where barcode = 'ABCDEFGHIJ04' "
                 "order by codicenegozio"),
            (Lines{"Citt\xC3\xA0|1", "N2|10"}));
}

}  // namespace
}  // namespace corvale::test
