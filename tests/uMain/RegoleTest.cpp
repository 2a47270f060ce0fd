// The pure rules of a run: cutting the argument, the quantity a movement
// may carry, and the service's confirmation.

#include <gtest/gtest.h>

#include "uMain/Notifica.h"
#include "uMain/Quantita.h"
#include "uMain/Split.h"

namespace corvale {
namespace {

// A single trailing separator adds no field, so "a~b~c~d~" gives four fields and "~" gives one
// empty field. Empty fields between separators stay, as in "~~", which gives two. Fields are not
// trimmed.
TEST(Split, Cases) {
  const std::pair<std::string, TStringArray> cases[] = {
      {"N1~ABCDEFGHIJ01~5~", {"N1", "ABCDEFGHIJ01", "5"}},
      {"N1~ABCDEFGHIJ01~5", {"N1", "ABCDEFGHIJ01", "5"}},
      {"N1~~5", {"N1", "", "5"}},
      {"a~~b", {"a", "", "b"}},
      {"abc", {"abc"}},
      {"~a", {"", "a"}},
      {"", {""}},
      {"~", {""}},
      {"~~", {"", ""}},
      {"a~b~c~d~", {"a", "b", "c", "d"}},
      {" N1 ~ x ", {" N1 ", " x "}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Split(text, "~"), expected) << text;
  // A separator of several characters cuts the same way.
  EXPECT_EQ(Split("a--b--", "--"), (TStringArray{"a", "b"}));
}

TEST(Quantita, Cases) {
  // A quantity is an optional sign, then digits, then optionally a dot followed by digits, with
  // blanks allowed around it. A trailing or leading dot, an exponent, hex, a comma or any trailing
  // character makes it invalid.
  const std::pair<std::string, bool> cases[] = {
      {"3", true},   {"-2", true},    {"+7", true},    {"0", true},    {"2.5", true},
      {" 3 ", true}, {"\t3\n", true}, {"0003", true},  {"", false},    {"   ", false},
      {"-", false},  {"3.", false},   {".5", false},   {"1e3", false}, {"3 4", false},
      {"3;", false}, {"--3", false},  {"0x10", false}, {"1,5", false}, {"3'", false},
  };
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(QuantitaValida(text), valid) << "'" << text << "'";
}

TEST(PostConfermato, Cases) {
  // Only two exact forms confirm: a quoted "200" right after the colon, or a bare 200 after a
  // colon and one space. The key must match in case. Bytes before the opening brace are ignored.
  const std::pair<std::string, bool> cases[] = {
      {R"({"reqCode":"200"})", true},
      {R"({"reqCode": 200})", true},
      {R"({"status":"ok","reqCode":"200","msg":"è"})", true},
      {R"(è{"reqCode":"200"})", true},
      {R"({"reqCode":200})", false},
      {R"({"reqCode": "200"})", false},
      {R"({"reqCode":"500"})", false},
      {R"({"reqCode":"20)", false},
      {R"({"ReqCode":"200"})", false},
      {"HTTP/1.1 200 OK - ", false},
      {"", false},
      // Only the first "reqCode" counts.
      {R"({"reqCode":"500","x":{"reqCode":"200"}})", false},
  };
  for (const auto& [reply, confirmed] : cases) EXPECT_EQ(PostConfermato(reply), confirmed) << reply;
}

}  // namespace
}  // namespace corvale
