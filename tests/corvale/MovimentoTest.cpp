// A movement recorded by the built program against a real shop database:
// the log lines in order, the availability rows and the exit status.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "ShopFixture.h"

namespace corvale::test {
namespace {

TEST_F(ShopTest, NewItemIsInsertedThenUpdatedForItsShopOnly) {
  RunResult r = Run("N1~ABCDEFGHIJ04~3~");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(install_.LogMessages(),
            (Lines{"LeggiDb - Parametri - N1~ABCDEFGHIJ04~3~", "LeggiDb - Area Geografica - Nord",
                   "LeggiDb - Trovato barcode - C7", "LeggiDb - Trovato Articolo - A9",
                   "LeggiDb - Trovata Taglia",
                   "LeggiDb - insert into tabdisponibile (codicenegozio,barcode,cpf,articolo,"
                   "colore,varfor,taglia,postgl,qta) values ('N1','ABCDEFGHIJ04','C7','A9','K2',"
                   "'K2','L05','04',3)",
                   kNoUrl}));
  EXPECT_EQ(Disponibile(), (Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|3", kN2Row}));

  // A return on the same item: the same row goes down, N2's row stays.
  r = Run("N1~ABCDEFGHIJ04~-2");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Lines log = install_.LogMessages();
  ASSERT_EQ(log.size(), 14u);
  EXPECT_EQ(log[7], "LeggiDb - Parametri - N1~ABCDEFGHIJ04~-2");
  EXPECT_EQ(log[12],
            "LeggiDb - update tabdisponibile set qta = qta + -2 where barcode = 'ABCDEFGHIJ04' "
            "and codicenegozio = 'N1'");
  EXPECT_EQ(Disponibile(), (Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|1", kN2Row}));
}

// How the argument is cut into shop, barcode, quantity and size position.
TEST_F(ShopTest, ArgumentShapes) {
  struct Case {
    std::string movement;
    std::string row;  // the new N1 row, or "" when nothing may be written
  };
  const Case cases[] = {
      {"N1~ABCDEFGHIJ01~5~", "N1|ABCDEFGHIJ01|C7|A9|K2|K2|L02|01|5"},
      {"N1~ABCDEFGHIJ01~5", "N1|ABCDEFGHIJ01|C7|A9|K2|K2|L02|01|10"},
      {"N1~ABCDEFGHIJ07~2~ignored~too", "N1|ABCDEFGHIJ07|C7|A9|K2|K2|L08|07|2"},
      // Eleven characters: a one-character size position.
      {"N1~ABCDEFGHIJ3~1", "N1|ABCDEFGHIJ3|C7|A9|K2|K2|L04|3|1"},
      {"N1~ABCDEFGHIJ05~ 4 ", "N1|ABCDEFGHIJ05|C7|A9|K2|K2|L06|05|4"},
      {"N1~ABCDEFGHIJ06~+1.0", "N1|ABCDEFGHIJ06|C7|A9|K2|K2|L07|06|1"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.movement);
    EXPECT_EQ(r.exitCode, 0) << c.movement << "\n" << r.err;
    EXPECT_EQ(install_.LogMessages().back(), kNoUrl) << c.movement;
    std::string barcode = c.row.substr(3, c.row.find('|', 3) - 3);
    EXPECT_EQ(Rows("select * from tabdisponibile where codicenegozio = 'N1' and barcode = '" +
                   barcode + "'"),
              Lines{c.row})
        << c.movement;
  }
}

// Look-ups that find nothing are logged and the run goes on with empty values.
TEST_F(ShopTest, NotFoundPaths) {
  db_.Exec(
      "insert into tabbarcode values ('KLMNOPQRST01', 'B1', 'C8', 'K3', 'T1');"  // no tabart row
      "insert into tabbarcode values ('UVWXYZABCD01', 'B2', 'C9', 'K4', 'T9');"  // T9 has no sizes
      "insert into tabart (codicearticolo, codicetipotgl) values ('B2', 'T9');");

  RunResult r = Run("N9~ABCDEFGHIJ04~1");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Lines log = install_.LogMessages();
  EXPECT_EQ(log[1], "LeggiDb - Non trovata Tabella negozi");
  EXPECT_EQ(Rows("select * from tabdisponibile where codicenegozio = 'N9'"),
            Lines{"N9|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|1"});

  r = Run("N1~KLMNOPQRST02~1");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  log = install_.LogMessages();
  // The barcode's own size type stands in for the missing article.
  EXPECT_EQ((Lines{log[log.size() - 4], log[log.size() - 3]}),
            (Lines{"LeggiDb - Non trovato Articolo", "LeggiDb - Trovata Taglia"}));
  EXPECT_EQ(Rows("select * from tabdisponibile where barcode = 'KLMNOPQRST02'"),
            Lines{"N1|KLMNOPQRST02|C8|B1|K3|K3|L03|02|1"});

  r = Run("N1~UVWXYZABCD03~1");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  log = install_.LogMessages();
  EXPECT_EQ(log[log.size() - 3], "LeggiDb - Non trovata Taglia");
  EXPECT_EQ(Rows("select * from tabdisponibile where barcode = 'UVWXYZABCD03'"),
            Lines{"N1|UVWXYZABCD03|C9|B2|K4|K4||03|1"});
}

// An item without a size type cannot be recorded: the run stops, nothing written.
TEST_F(ShopTest, MissingSizeTypeStopsTheRun) {
  for (const std::string movement : {"N1~ZZZZZZZZZZ04~1", "N1~~5"}) {
    RunResult r = Run(movement);
    EXPECT_EQ(r.exitCode, 0) << movement << r.err;
    Lines log = install_.LogMessages();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ((Lines(log.end() - 3, log.end())),
              (Lines{"LeggiDb - Non trovato Barcode", "LeggiDb - Non trovato Articolo",
                     "LeggiDb - Non esiste Tipo Taglia"}))
        << movement;
  }
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

TEST_F(ShopTest, SizePositionChoosesTheLabel) {
  // Position 15 reads the second tgl15 column, 16 reads tgl16.
  const std::pair<std::string, std::string> cases[] = {{"00", "L01"}, {"04", "L05"}, {"14", "L15"},
                                                       {"15", "L15"}, {"16", "L16"}, {"24", "L24"}};
  for (const auto& [pos, label] : cases) {
    RunResult r = Run("N1~ABCDEFGHIJ" + pos + "~1");
    EXPECT_EQ(r.exitCode, 0) << pos << r.err;
    EXPECT_EQ(
        db_.Scalar("select taglia from tabdisponibile where barcode = 'ABCDEFGHIJ" + pos + "'"),
        label)
        << pos;
  }
}

TEST_F(ShopTest, SizePositionOutsideTheLabelsEndsTheRun) {
  const std::pair<std::string, std::string> cases[] = {
      {"25", "corvale: Argument out of range.\n"},
      {"AB", "corvale: ''AB'' is not a valid integer value.\n"},
      // Only blanks are skipped; the tab is shown escaped.
      {"\t4", "corvale: ''\\x094'' is not a valid integer value.\n"},
  };
  for (const auto& [pos, err] : cases) {
    RunResult r = Run("N1~ABCDEFGHIJ" + pos + "~1");
    EXPECT_EQ(r.exitCode, 1) << pos;
    EXPECT_EQ(r.err, err) << pos;
    std::string expectedLast = "LeggiDb - Errore - " + err.substr(9, err.size() - 11);
    EXPECT_EQ(install_.LogMessages().back(), expectedLast) << pos;
  }
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// A movement that cannot be recorded whole is refused before any look-up.
TEST_F(ShopTest, InvalidMovementIsRefused) {
  const std::string cases[] = {"N1~ABCDEFGHIJ04",
                               "N1~ABCDEFGHIJ04~",
                               "N1~ABCDEFGHIJ04~~3",
                               "N1~ABCDEFGHIJ04~abc",
                               "N1~ABCDEFGHIJ04~3.",
                               "N1~ABCDEFGHIJ04~1e3",
                               "N1~ABCDEFGHIJ04~3;delete from tabdisponibile",
                               "N1"};
  for (const std::string& movement : cases) {
    std::size_t before = install_.LogMessages().size();
    RunResult r = Run(movement);
    EXPECT_EQ(r.exitCode, 1) << movement;
    EXPECT_EQ(r.err.rfind("corvale: Movimento non valido - " + movement, 0), 0u) << r.err;
    Lines log = install_.LogMessages();
    ASSERT_EQ(log.size(), before + 3) << movement;
    EXPECT_EQ(log[before], "LeggiDb - Parametri - " + movement);
    EXPECT_EQ(log[before + 1], "LeggiDb - Movimento non valido - " + movement);
    EXPECT_EQ(log[before + 2].rfind("LeggiDb - Errore - Movimento non valido", 0), 0u);
  }
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// A statement the database rejects is shown, logged, rolled back, and the
// run still ends with status 2 so the starting program knows.
TEST_F(ShopTest, RejectedStatementIsReportedAndTheRunGoesOn) {
  db_.Exec("alter table tabdisponibile add constraint qta_plausibile check (qta < 1000)");
  RunResult r = Run("N1~ABCDEFGHIJ04~5000");
  EXPECT_EQ(r.exitCode, 2);
  const std::string box =
      "EUniError error new row for relation \"tabdisponibile\" violates check constraint "
      "\"qta_plausibile\"";
  EXPECT_EQ(r.err, "corvale: " + box + "\n");
  ExpectInsertRejected(box);

  // An update rejected the same way leaves the row as it was.
  r = Run("N2~ABCDEFGHIJ04~995");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

// Quotes and SQL in the argument are only data.
TEST_F(ShopTest, QuotesInTheArgumentAreOnlyData) {
  db_.Exec(
      "insert into tabdisponibile values ('N1', 'ABCDEFGHIJ04', 'C7', 'A9', 'K2', 'K2', "
      "'L05', '04', 7)");
  RunResult r = Run("N1' or '1'='1~ABCDEFGHIJ04~3");
  Lines log = install_.LogMessages();
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[1], "LeggiDb - Non trovata Tabella negozi");
  EXPECT_EQ(log[5],
            "LeggiDb - insert into tabdisponibile (codicenegozio,barcode,cpf,articolo,colore,"
            "varfor,taglia,postgl,qta) values ('N1'' or ''1''=''1','ABCDEFGHIJ04','C7','A9','K2',"
            "'K2','L05','04',3)");
  // The shop code does not fit the column: that insert is refused, and no
  // other shop's row has moved.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(Disponibile(), (Lines{"N1|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|7", kN2Row}));
}

// Runs for a shop and barcode that have no row yet, all at once: one row
// holding the sum, and every log line whole.
TEST_F(ShopTest, ConcurrentRunsKeepOneRow) {
  constexpr int kRuns = 8;
  std::vector<std::thread> runs;
  std::vector<RunResult> results(kRuns);
  for (int i = 0; i < kRuns; ++i)
    runs.emplace_back([&, i] { results[i] = Run("N3~ABCDEFGHIJ09~" + std::to_string(i + 1)); });
  for (auto& t : runs) t.join();
  for (const RunResult& r : results) EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Rows("select count(*), sum(qta) from tabdisponibile where codicenegozio = 'N3'"),
            Lines{"1|36"});
  Lines log = install_.LogMessages();
  EXPECT_EQ(log.size(), 7u * kRuns);
  int parametri = 0;
  for (const std::string& line : log)
    if (line.rfind("LeggiDb - Parametri - N3~ABCDEFGHIJ09~", 0) == 0) ++parametri;
  EXPECT_EQ(parametri, kRuns);
}

// A run whose log cannot be written ends at its first line, before any change.
TEST_F(ShopTest, UnwritableLogEndsTheRun) {
  TempDir cwd;
  ASSERT_EQ(mkdir((cwd / "corvale.log").c_str(), 0755), 0);
  RunOptions options;
  options.cwd = cwd.Path();
  RunResult r = install_.Run({"N1~ABCDEFGHIJ04~3"}, options);
  EXPECT_EQ(r.exitCode, 1);
  // The log's text, then the file's full name and the system's words.
  const std::string head = "corvale: File access denied. " + ShownPath(cwd / "corvale.log") + ": ";
  EXPECT_TRUE(r.err.starts_with(head)) << r.err;
  if (!TestingWindowsBuild()) {
    EXPECT_EQ(r.err, head + "Is a directory.\n");
  }
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

}  // namespace
}  // namespace corvale::test
