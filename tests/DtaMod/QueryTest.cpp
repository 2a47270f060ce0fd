// Reading results: record counts, field names, values and their errors.

#include <string>
#include <vector>

#include "DataModFixture.h"

namespace corvale {
namespace {

using DtaModQuery = ConnectedDataMod;

TEST_F(DtaModQuery, RecordCountTellsFoundFromNotFound) {
  // Two rows, so the unfiltered query at the end expects 2.
  db.Exec(
      "insert into tabneg (codicenegozio, areageografica) values ('N1', 'Nord'), ('N2', 'Sud')");
  struct Case {
    std::string shop;
    int count;
  } cases[] = {{"N1", 1}, {"N9", 0}, {"", 0}};
  for (const Case& c : cases) {
    TQuery* q = Qry(Statement("select * from tabneg where codicenegozio = ").Text(c.shop));
    ASSERT_NE(q, nullptr) << c.shop;
    EXPECT_EQ(q->RecordCount(), c.count) << c.shop;
  }
  EXPECT_EQ(Qry("select * from tabneg")->RecordCount(), 2);
}

// A repeated name gets _1, _2 and so on, and names are compared without regard to case. A suffix
// already used anywhere in the list is skipped. For "a_1, a, a": the third column cannot be a_1,
// so it becomes a_2. For "a, a, A_1": the second a becomes a_2 because A_1 comes later.
TEST_F(DtaModQuery, RepeatedColumnNamesGetACounter) {
  struct Case {
    SqlText selectList;
    std::vector<std::string> names;
  } cases[] = {
      {"1 as tgl15, 2 as tgl15", {"tgl15", "tgl15_1"}},
      {"1 as tgl15, 2 as tgl15, 3 as tgl15", {"tgl15", "tgl15_1", "tgl15_2"}},
      {"1 as a, 2 as \"A\"", {"a", "A_1"}},
      {"1 as a, 2 as a, 3 as \"A_1\"", {"a", "a_2", "A_1"}},
      {"1 as a_1, 2 as a, 3 as a", {"a_1", "a", "a_2"}},
      {"1 as x, 2 as y", {"x", "y"}},
  };
  for (const Case& c : cases) {
    TQuery* q = Qry(Statement("select ").Sql(c.selectList));
    std::vector<std::string> names;
    // Fields is indexed by position from 0 to FieldCount() - 1.
    for (int i = 0; i < q->FieldCount(); ++i) names.push_back(q->Fields(i).FieldName());
    EXPECT_EQ(names, c.names) << c.selectList.View();
  }
}

TEST_F(DtaModQuery, SizeLabelQueryGivesTwentyFiveFields) {
  std::string columns, labels;
  for (int i = 1; i <= 24; ++i) {
    // Two digits and the terminator: %02d turns 1 into "01", so the columns run tgl01 to tgl24 and
    // the labels L01 to L24.
    char n[3];
    std::snprintf(n, sizeof n, "%02d", i);
    columns += std::string(",tgl") + n;
    labels += std::string(",'L") + n + "'";
  }
  db.Exec("insert into tabtipotgl (codicetipotgl" + columns + ") values ('T1'" + labels + ")");
  // tgl15 is selected twice, which makes 25 fields. The second one is renamed tgl15_1 and carries
  // the same L15, and tgl16 moves to position 16.
  TQuery* q =
      Qry(Statement("select tgl01,tgl02,tgl03,tgl04,tgl05,tgl06,tgl07,tgl08,tgl09,tgl10,"
                    "tgl11,tgl12,tgl13,tgl14,tgl15,tgl15,tgl16,tgl17,tgl18,tgl19,"
                    "tgl20,tgl21,tgl22,tgl23,tgl24 from tabtipotgl where trim(codicetipotgl) = ")
              .Text("T1"));
  ASSERT_EQ(q->FieldCount(), 25);
  struct Case {
    int position;
    std::string name, value;
  } cases[] = {{0, "tgl01", "L01"},    {4, "tgl05", "L05"},  {14, "tgl15", "L15"},
               {15, "tgl15_1", "L15"}, {16, "tgl16", "L16"}, {24, "tgl24", "L24"}};
  for (const Case& c : cases) {
    EXPECT_EQ(q->Fields(c.position).FieldName(), c.name) << c.position;
    EXPECT_EQ(q->Fields(c.position).AsString(), c.value) << c.position;
  }
}

// char(n) values lose their trailing blanks but keep leading ones, while varchar and text keep
// them. A blank char(1) reads as "". A null also reads as "", and only IsNull tells the two apart.
// The multibyte "Però" in char(6) is trimmed to its four letters.
TEST_F(DtaModQuery, ValuesReadAsText) {
  struct Case {
    SqlText expression;
    std::string text;
    bool isNull;
  } cases[] = {
      {"'abc'::char(10)", "abc", false},
      {"' abc  '::char(8)", " abc", false},
      {"' '::char(1)", "", false},
      {"'abc '::varchar(10)", "abc ", false},
      {"'abc '::text", "abc ", false},
      {"' '::varchar(20)", " ", false},
      {"null::varchar", "", true},
      {"null::integer", "", true},
      {"42", "42", false},
      {"-7::integer", "-7", false},
      {"'Però'::varchar(10)", "Però", false},
      {"'Però '::char(6)", "Però", false},
  };
  for (const Case& c : cases) {
    TField f = Qry(Statement("select ").Sql(c.expression))->Fields(0);
    EXPECT_EQ(f.AsString(), c.text) << c.expression.View();
    EXPECT_EQ(f.IsNull(), c.isNull) << c.expression.View();
  }
}

TEST_F(DtaModQuery, ShopColumnsFollowTheirType) {
  db.Exec(
      "insert into tabvarcpf (cpf, varfor, raggcolita, raggcoling, verocolita, verocoling) "
      "values ('C7', 'K2', null, '', ' ', ' ')");
  TQuery* q =
      Qry("select raggcolita, raggcoling, verocolita, verocoling, cpf, varfor from tabvarcpf");
  struct Case {
    std::string field, text;
  } cases[] = {{"raggcolita", ""},  {"raggcoling", ""}, {"verocolita", ""},
               {"verocoling", " "}, {"cpf", "C7"},      {"varfor", "K2"}};
  for (const Case& c : cases) EXPECT_EQ(q->FieldByName(c.field).AsString(), c.text) << c.field;
}

TEST_F(DtaModQuery, FieldByNameIgnoresCaseAndNamesAMissingField) {
  db.Exec("insert into tabneg (codicenegozio, areageografica) values ('N1', 'Nord')");
  TQuery* q = Qry("select * from tabneg");
  // The lookup ignores case; a name that only starts a real column, such as "area", is not found.
  for (const char* name : {"areageografica", "AREAGEOGRAFICA", "AreaGeografica"})
    EXPECT_EQ(q->FieldByName(name).AsString(), "Nord") << name;
  EXPECT_EQ(Failure([&] { q->FieldByName("area"); }),
            "EDatabaseError: SqlQry: Field 'area' not found");
}

TEST_F(DtaModQuery, FieldsOutsideTheResultAreRefused) {
  TQuery* q = Qry("select 1, 2, 3");
  // With three fields the valid positions are 0 to 2. -1, 3 (one past the end) and 25 all raise
  // the same out-of-range failure.
  for (int position : {-1, 3, 25})
    EXPECT_EQ(Failure([&] { q->Fields(position); }),
              "EArgumentOutOfRangeException: Argument out of range")
        << position;
  EXPECT_EQ(q->Fields(2).AsString(), "3");
}

TEST_F(DtaModQuery, NextQueryReplacesTheResultButNotValuesRead) {
  TQuery* q = Qry("select 'first' as v, 'x' as w");
  TField first = q->Fields(0);
  TQuery* again = Qry("select 'second' as v");
  // Qry returns the same TQuery object, whose result is replaced by the new query. A TField taken
  // earlier keeps its own value, even after Close empties the query.
  EXPECT_EQ(again, q);
  EXPECT_EQ(first.AsString(), "first");
  EXPECT_EQ(q->FieldCount(), 1);
  EXPECT_EQ(q->Fields(0).AsString(), "second");

  q->Close();
  EXPECT_EQ(q->RecordCount(), 0);
  EXPECT_EQ(first.AsString(), "first");
}

TEST_F(DtaModQuery, RejectedQueryRaisesTheServerMessageAlone) {
  struct Case {
    SqlText sql;
    std::string failure;
  } cases[] = {
      {"select * from nosuchtable", "EUniError: relation \"nosuchtable\" does not exist"},
      {"selec 1", "EUniError: syntax error at or near \"selec\""},
      {"select nosuchcolumn from tabneg", "EUniError: column \"nosuchcolumn\" does not exist"},
      {"select 1; select 2",
       "EUniError: cannot insert multiple commands into a prepared statement"},
  };
  for (const Case& c : cases) {
    TQuery* q = nullptr;
    EXPECT_EQ(Failure([&] { dm.DbQry(q, c.sql); }), c.failure) << c.sql.View();
    // q stays null after the failure and the connection stays up. The final query shows that the
    // next statement still runs.
    EXPECT_EQ(q, nullptr) << c.sql.View();
    EXPECT_TRUE(dm.IsDbConnect()) << c.sql.View();
  }
  EXPECT_EQ(Qry("select 5")->Fields(0).AsString(), "5");
}

}  // namespace
}  // namespace corvale
