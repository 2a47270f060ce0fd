#pragma once
// A shop database with one item in several sizes, and a corvale installed
// against it: what the process tests of a movement start from.

#include <string>
#include <vector>

#include "support/PgTestDb.h"
#include "support/RunCorvale.h"

namespace corvale::test {

using Lines = std::vector<std::string>;
// The last line of a run that posts nothing.
inline const std::string kNoUrl = "LeggiDb - Manca l' Url del WebService da chiamare !!!";
// The row ShopTest starts with.
inline const std::string kN2Row = "N2|ABCDEFGHIJ04|C7|A9|K2|K2|L05|04|10";

// Shops N1 (area "Nord") and N2 (area "  Sud  ", leading and trailing
// blanks); article A9 of cpf C7, colour K2, size type T1, base barcode
// ABCDEFGHIJ01; size labels L01..L24 for tgl01..tgl24; N2 already holds
// 10 of ABCDEFGHIJ04.
inline const char* const kShopRows =
    "insert into tabneg (codicenegozio, areageografica) values ('N1', 'Nord'), "
    "('N2', '  Sud  ');"
    "insert into tabbarcode values ('ABCDEFGHIJ01', 'A9', 'C7', 'K2', 'T1');"
    "insert into tabart (codicearticolo, codicetipotgl) values ('A9', 'T1');"
    "insert into tabtipotgl (codicetipotgl, tgl01, tgl02, tgl03, tgl04, tgl05, tgl06, "
    "tgl07, tgl08, tgl09, tgl10, tgl11, tgl12, tgl13, tgl14, tgl15, tgl16, tgl17, tgl18, "
    "tgl19, tgl20, tgl21, tgl22, tgl23, tgl24) values ('T1', 'L01', 'L02', 'L03', 'L04', "
    "'L05', 'L06', 'L07', 'L08', 'L09', 'L10', 'L11', 'L12', 'L13', 'L14', 'L15', 'L16', "
    "'L17', 'L18', 'L19', 'L20', 'L21', 'L22', 'L23', 'L24');"
    "insert into tabdisponibile values ('N2', 'ABCDEFGHIJ04', 'C7', 'A9', 'K2', 'K2', "
    "'L05', '04', 10);";

// The rows of a query, each as its values joined by "|" (NULL as "<null>").
inline std::vector<std::string> RowsOf(const PgTestDb& db, const std::string& sql) {
  std::vector<std::string> out;
  for (const PgRow& row : db.Query(sql)) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i].value_or("<null>");
    out.push_back(line);
  }
  return out;
}

class ShopTest : public ::testing::Test {
 protected:
  // The shop of kShopRows.
  ShopTest() : install_(db_.IniText()) { db_.Exec(kShopRows); }

  // This database's Corvale.ini with `lines` ("Key=value"), each in place of
  // the line of its key or added.
  void UseIni(const std::vector<std::string>& lines) {
    std::string ini = db_.IniText();
    for (const std::string& line : lines) {
      const std::string key = "\n" + line.substr(0, line.find('=') + 1);
      const std::size_t at = ini.find(key);
      if (at == std::string::npos) {
        ini += line + "\n";
      } else {
        ini.replace(at + 1, ini.find('\n', at + 1) - at - 1, line);
      }
    }
    install_.WriteIni(ini);
  }
  RunResult Run(const std::string& movement) const { return install_.Run({movement}); }

  std::vector<std::string> Rows(const std::string& sql) const { return RowsOf(db_, sql); }
  std::vector<std::string> Disponibile() const {
    return Rows("select * from tabdisponibile order by codicenegozio, barcode");
  }

  // The first run of this install was N1's new item, whose insert the
  // database refused with `box`: logged, reported, nothing written, and the
  // run ended there, without asking whether to post.
  void ExpectInsertRejected(const std::string& box) const {
    Lines log = install_.LogMessages();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[5].rfind("LeggiDb - insert into tabdisponibile", 0), 0u) << log[5];
    EXPECT_EQ(log[6], "LeggiDb - Comando rifiutato - " + box);
    EXPECT_EQ(Disponibile(), Lines{kN2Row});
  }

  PgTestDb db_;
  CorvaleInstall install_;
};

}  // namespace corvale::test
