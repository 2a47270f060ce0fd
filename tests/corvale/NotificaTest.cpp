// Reporting a movement to the stock web service: the decision, the exact
// request, the confirmation, the retries and the error record, with the
// built program against a real database and a scripted peer on loopback.

#include <gtest/gtest.h>

#include <regex>

#include "ShopFixture.h"
#include "support/HttpPeer.h"
#include "support/StockRequest.h"

namespace corvale::test {
namespace {

// Shop N3 has no tabneg row, so its code stands for the area.
const std::string kBody =
    "warehouse_reference=N3&product_reference=C7&color_reference=K2&size=04&quantity=3";

class NotificaTest : public ShopTest {
 protected:
  NotificaTest() {
    db_.Exec("insert into tabvarcpf values ('C7', 'K2', 'Rosso', null, null, null)");
  }
  void UsePeer(const HttpPeer& peer, int maxRetry, const std::string& target = "/stock") {
    UseIni({"Url=" + peer.Url(target), "MaxRetry=" + std::to_string(maxRetry)});
  }
  std::size_t ErrorRows() const {
    return std::stoul(db_.Scalar("select count(*) from tabweberr").value());
  }
};

TEST_F(NotificaTest, ConfirmedPostSendsTheExactRequestOnce) {
  HttpPeer peer({PeerAction::Reply(OkReply(R"({"reqCode":"200","msg":"ok"})"))});
  UsePeer(peer, 3, "/stock/update?a=1");
  RunResult r = Run("N3~ABCDEFGHIJ04~3~");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(peer.Requests().size(), 1u);
  EXPECT_EQ(peer.Requests()[0],
            StockRequest("/stock/update?a=1", "127.0.0.1:" + std::to_string(peer.Port()), kBody));
  Lines log = install_.LogMessages();
  EXPECT_EQ(log.back(), "LeggiDb - Trovato TabVarCpf");
  EXPECT_EQ(ErrorRows(), 0u);
}

// The confirmation is "200" ten characters after the start of "reqCode".
TEST_F(NotificaTest, ConfirmationIsReadAtItsPlace) {
  const std::pair<std::string, bool> cases[] = {
      {R"({"reqCode":"200"})", true},  {R"({"reqCode": 200})", true},
      {R"({"reqCode":200})", false},   {R"({"reqCode": "200"})", false},
      {R"({"reqCode":"500"})", false}, {"<html>200 OK 200</html>", false},
  };
  for (const auto& [body, confirmed] : cases) {
    HttpPeer peer({PeerAction::Reply(OkReply(body))});
    UsePeer(peer, 0);
    std::size_t before = ErrorRows();
    RunResult r = Run("N1~ABCDEFGHIJ04~1");
    EXPECT_EQ(r.exitCode, 0) << body << r.err;
    EXPECT_EQ(peer.Requests().size(), 1u) << body;
    EXPECT_EQ(ErrorRows() - before, confirmed ? 0u : 1u) << body;
    EXPECT_EQ(install_.LogMessages().back(),
              confirmed ? "LeggiDb - Trovato TabVarCpf" : "LeggiDb - Errore Post")
        << body;
  }
}

// An unconfirmed post is repeated MaxRetry times, then the movement is kept
// in tabweberr with the values of the availability change.
TEST_F(NotificaTest, RetriesThenErrorRecord) {
  const std::string serverError =
      "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\noops!";
  const std::pair<int, std::size_t> cases[] = {{3, 4}, {0, 1}, {-2, 1}};
  for (const auto& [maxRetry, posts] : cases) {
    HttpPeer peer({PeerAction::Reply(serverError)});
    UsePeer(peer, maxRetry);
    db_.Exec("delete from tabweberr");
    RunResult r = Run("N3~ABCDEFGHIJ04~3");
    EXPECT_EQ(r.exitCode, 0) << maxRetry << r.err;
    EXPECT_EQ(peer.Requests().size(), posts) << maxRetry;
    for (const std::string& request : peer.Requests())
      EXPECT_EQ(request.substr(request.size() - kBody.size()), kBody) << maxRetry;
    EXPECT_EQ(install_.LogMessages().back(), "LeggiDb - Errore Post") << maxRetry;
    Lines rows = Rows(
        "select codicenegozio, barcode, cpf, articolo, colore, taglia, postgl, "
        "qta, data, ora from tabweberr");
    ASSERT_EQ(rows.size(), 1u) << maxRetry;
    // The short date and long time of the C locale (12/13/26, 14:05:09), or
    // of Windows' default user locale under Wine (12/13/2026, 2:05:09 PM).
    EXPECT_TRUE(std::regex_match(
        rows[0], std::regex(R"(N3\|ABCDEFGHIJ04\|C7\|A9\|K2\|L05\|04\|3\|)"
                            R"(\d\d?/\d\d?/\d\d(\d\d)?\|\d\d?:\d\d:\d\d( [AP]M)?)")))
        << rows[0];
  }
}

TEST_F(NotificaTest, ConfirmedOnTheSecondTry) {
  HttpPeer peer({PeerAction::Reply("HTTP/1.0 503 Busy\r\n\r\n"),
                 PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  UsePeer(peer, 3);
  RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(peer.Requests().size(), 2u);
  EXPECT_EQ(ErrorRows(), 0u);
}

TEST_F(NotificaTest, UnreachableServiceLeavesAnErrorRecord) {
  int port;
  {
    HttpPeer gone({PeerAction::CloseAtOnce()});
    port = gone.Port();
  }
  UseIni({"Url=http://127.0.0.1:" + std::to_string(port) + "/stock", "MaxRetry=3"});
  RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(install_.LogMessages().back(), "LeggiDb - Errore Post");
  EXPECT_EQ(ErrorRows(), 1u);
}

// No post without a marked variant and an address.
TEST_F(NotificaTest, NothingIsPostedWithoutMarkOrAddress) {
  HttpPeer peer({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  struct Case {
    std::string variant;  // the tabvarcpf row of C7/K2, "" for none
    std::string url;
    bool posted;
  };
  const Case cases[] = {
      {"", peer.Url(), false},
      {"'C7', 'K2', null, '', null, null", peer.Url(), false},
      // A blank in a char column reads as empty; in a varchar column it marks.
      {"'C7', 'K2', null, null, ' ', null", peer.Url(), false},
      {"'C7', 'K2', null, null, null, ' '", peer.Url(), true},
      {"'C7', 'K2', 'Rosso', null, null, null", " \t ", false},
      {"'C7', 'K2', 'Rosso', null, null, null", "", false},
  };
  for (const Case& c : cases) {
    db_.Exec("delete from tabvarcpf");
    if (!c.variant.empty()) db_.Exec("insert into tabvarcpf values (" + c.variant + ")");
    UseIni({"Url=" + c.url, "MaxRetry=0"});
    std::size_t before = peer.Requests().size();
    RunResult r = Run("N1~ABCDEFGHIJ04~1");
    EXPECT_EQ(r.exitCode, 0) << c.variant << r.err;
    EXPECT_EQ(peer.Requests().size() - before, c.posted ? 1u : 0u) << c.variant << c.url;
    if (!c.posted) {
      EXPECT_EQ(install_.LogMessages().back(), kNoUrl) << c.variant << c.url;
    }
  }
  EXPECT_EQ(ErrorRows(), 0u);
}

// The shop's area as the database holds it, or the shop code when it is
// blank; a character above 127 goes out as "?".
TEST_F(NotificaTest, WarehouseReference) {
  db_.Exec(
      "insert into tabneg (codicenegozio, areageografica) values ('N4', '   '), "
      "('N5', 'Città')");
  HttpPeer peer({PeerAction::Reply(OkReply(R"({"reqCode":"200"})"))});
  UsePeer(peer, 0);
  const std::pair<std::string, std::string> cases[] = {
      {"N2", "warehouse_reference=  Sud  &"},
      {"N4", "warehouse_reference=N4&"},
      {"N5", "warehouse_reference=Citt?&"},
  };
  for (const auto& [shop, start] : cases) {
    std::size_t before = peer.Requests().size();
    RunResult r = Run(shop + "~ABCDEFGHIJ04~1");
    EXPECT_EQ(r.exitCode, 0) << shop << r.err;
    ASSERT_EQ(peer.Requests().size(), before + 1) << shop;
    const std::string request = peer.Requests().back();
    std::string body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_EQ(body.rfind(start, 0), 0u) << body;
  }
}

// A refused error record must not pass unnoticed: the movement would be known
// to the log alone.
TEST_F(NotificaTest, RejectedErrorRecordIsReported) {
  db_.Exec("alter table tabweberr add constraint nessun_errore check (qta < 0)");
  HttpPeer peer({PeerAction::Reply("HTTP/1.1 404 Not Found\r\n\r\n")});
  UsePeer(peer, 1);
  RunResult r = Run("N1~ABCDEFGHIJ04~3");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("corvale: EUniError error new row for relation \"tabweberr\""),
            std::string::npos)
      << r.err;
  Lines log = install_.LogMessages();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "LeggiDb - Errore Post");
  EXPECT_EQ(log.back().rfind("LeggiDb - Comando rifiutato - EUniError error new row", 0), 0u)
      << log.back();
}

}  // namespace
}  // namespace corvale::test
