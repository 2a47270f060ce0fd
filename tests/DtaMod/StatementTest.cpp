// The statement builder: the executed text carries every value as a
// parameter, the logged text shows the values in place.

#include <gtest/gtest.h>

#include "DtaMod/Statement.h"

namespace corvale {
namespace {

TEST(Statement, ParametersAndDisplayFromTheSamePieces) {
  Statement s = Statement("update tabdisponibile set qta = qta + ")
                    .Number(" -2 ")
                    .Sql(" where barcode = ")
                    .Text("ABCDEFGHIJ04")
                    .Sql(" and codicenegozio = ")
                    .Text("N1' or '1'='1");
  EXPECT_EQ(s.ParamText(),
            "update tabdisponibile set qta = qta + $1::numeric where barcode = $2 and "
            "codicenegozio = $3");
  EXPECT_EQ(s.DisplayText(),
            "update tabdisponibile set qta = qta +  -2  where barcode = 'ABCDEFGHIJ04' and "
            "codicenegozio = 'N1'' or ''1''=''1'");
  // The number travels without the blanks around it; text values unchanged.
  EXPECT_EQ(s.Params(), (std::vector<std::string>{"-2", "ABCDEFGHIJ04", "N1' or '1'='1"}));
}

TEST(Statement, EmptyValuesAndFixedText) {
  Statement s = Statement("insert into t values (").Text("").Sql(",").Text("'").Sql(")");
  EXPECT_EQ(s.DisplayText(), "insert into t values ('','''')");
  EXPECT_EQ(s.ParamText(), "insert into t values ($1,$2)");
  Statement fixed("select 1");
  EXPECT_EQ(fixed.ParamText(), fixed.DisplayText());
  EXPECT_TRUE(fixed.Params().empty());
}

// Only fixed text may become statement text: a value read at run time can
// enter a statement only as a value. (A pointer known only at run time is
// refused too, by the constant evaluation that SqlText asks for, which a
// trait cannot observe.)
template <typename T>
concept SqlPiece = requires(Statement s, T t) {
  s.Sql(t);
};
static_assert(!std::is_constructible_v<Statement, std::string>);
static_assert(!std::is_constructible_v<Statement, std::string_view>);
static_assert(!SqlPiece<std::string>);
static_assert(SqlPiece<const char (&)[4]>);

}  // namespace
}  // namespace corvale
