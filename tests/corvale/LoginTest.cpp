// A run the database refuses at the door: a wrong password, a user or a
// database it does not know. Nothing is looked up or written, the run ends
// with status 1 (the movement may be given again), and standard error and
// the log say why in the server's words, also when Ip names the PgBouncer in
// front of the server (ctest runs these cases both ways).

#include <gtest/gtest.h>

#include "ShopFixture.h"

namespace corvale::test {
namespace {

TEST_F(ShopTest, RefusedLoginEndsTheRunBeforeAnything) {
  const PgCluster& cluster = Cluster();
  // A name of this test's own: after the server refused a database, the
  // pooler holds further logins to it back for a while before it asks again.
  const std::string missing = db_.Name() + "_missing";
  struct Case {
    std::string database, user, password;
    std::string message;   // after the address
    std::string fullStop;  // what the box adds on standard error
  } cases[] = {
      {db_.Name(), cluster.user, "Wr0ng-Secret-7",
       "FATAL:  password authentication failed for user \"dba\"", ""},
      {db_.Name(), "nosuchuser", "Secret-8",
       "FATAL:  password authentication failed for user \"nosuchuser\"", ""},
      {missing, cluster.user, cluster.password,
       "FATAL:  database \"" + missing + "\" does not exist", "."},
  };
  const std::string door = "connection to server at \"" + db_.Address() + "\", port 5432 failed: ";
  for (const Case& c : cases) {
    install_.WriteIni("[Configurazione]\nIp=" + db_.Address() + "\nNomeDb=" + c.database +
                      "\nUtente=" + c.user + "\nPassword=" + c.password + "\n");
    const std::size_t before = install_.LogMessages().size();
    RunResult r = Run("N1~ABCDEFGHIJ04~3");
    EXPECT_EQ(r.exitCode, 1) << c.message;
    EXPECT_EQ(r.err, "corvale: " + door + c.message + c.fullStop + "\n");
    // A refusal comes at once, long before the connect time-out.
    EXPECT_LT(r.seconds, 10.0) << c.message;
    // The only line of the run.
    const Lines log = install_.LogMessages();
    EXPECT_EQ(Lines(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
              Lines{"LeggiDb - Errore - " + door + c.message});
    EXPECT_EQ(r.err.find(c.password), std::string::npos);
  }
  EXPECT_EQ(install_.Log().find("Secret-"), std::string::npos);
  EXPECT_EQ(Disponibile(), Lines{kN2Row});
}

}  // namespace
}  // namespace corvale::test
