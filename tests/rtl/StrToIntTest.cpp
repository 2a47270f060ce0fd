/*
 * Checks the three integer parsers against each other: TryStrToInt gives an optional, StrToIntDef
 * a fallback and StrToInt throws EConvertError, and every text is accepted or refused by all three
 * alike.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "rtl/Exception.h"
#include "rtl/StrToInt.h"

namespace corvale {
namespace {

struct Valid {
  std::string text;
  std::int32_t value;
};

TEST(StrToInt, AcceptsDecimalAndHexadecimalForms) {
  // Hex digits are read as 32 bits and then taken as signed: $80000000 is INT_MIN, $FFFFFFFF is
  // -1, and -$FFFFFFFF negates that -1 to 1; leading zeros beyond eight digits are allowed.
  const Valid cases[] = {
      {"0", 0},
      {"5", 5},
      {"+5", 5},
      {"-2", -2},
      {" 5", 5},
      {"   7", 7},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-0", 0},
      {"$A", 10},
      {"$a", 10},
      {"x0A", 10},
      {"X0a", 10},
      {"0x0A", 10},
      {"0X0A", 10},
      {"-$FF", -255},
      {"+0xff", 255},
      {"$7FFFFFFF", INT_MAX},
      {"$80000000", INT_MIN},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$0000000000FF", 255},
      {"  -x10", -16},
  };
  for (const Valid& c : cases) {
    std::optional<std::int32_t> v = TryStrToInt(c.text);
    ASSERT_TRUE(v.has_value()) << "'" << c.text << "'";
    EXPECT_EQ(*v, c.value) << "'" << c.text << "'";
    EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
    EXPECT_EQ(StrToIntDef(c.text, 3), c.value) << "'" << c.text << "'";
  }
}

// Only spaces may come before the sign, nothing may follow the digits, and any value outside 32
// bits, decimal or hex, is refused.
TEST(StrToInt, RefusesEverythingElseWithTheConversionMessage) {
  // clang-format off
  const char* refused[] = {
      "", " ", "+", "-", "$", "x", "0x", "-$",            // signs and prefixes without digits
      "5 ", "5 tries", "abc", "1.5", "1e3", "- 5", "+-5",  // something besides the digits
      "$-5", "0x1G", "$ A", "\xEF\xBC\x91" /* full-width one */,
      "\t4", " \t4", "\n4", "\x01" "4", "\x1F" "4",     // only blanks are skipped
      "2147483648", "-2147483649", "99999999999999999999",  // beyond 32 bits
      "$100000000", "0x1FFFFFFFF"};
  // clang-format on
  for (const std::string text : refused) {
    EXPECT_FALSE(TryStrToInt(text).has_value()) << "'" << text << "'";
    EXPECT_EQ(StrToIntDef(text, 3), 3) << "'" << text << "'";
    try {
      StrToInt(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const EConvertError& e) {
      // The message doubles the single quotes around the text: "abc" gives ''abc'' is not a valid
      // integer value.
      EXPECT_EQ(e.Message(), "''" + text + "'' is not a valid integer value");
      EXPECT_STREQ(e.ClassName(), "EConvertError");
    }
  }
  // A NUL after the digits is something after the digits, not an end.
  EXPECT_FALSE(TryStrToInt(std::string("12\0", 3)).has_value());
}

}  // namespace
}  // namespace corvale
