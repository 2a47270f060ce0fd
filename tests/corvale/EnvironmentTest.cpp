// The environment a starter may leave behind never chooses the database
// connection: no password, options, service or session setting comes from
// PG* variables or a password file. (On Windows the client library reads the
// environment through its own C run-time; the program clears it there too.)

#include <gtest/gtest.h>

#include <filesystem>

#include "ShopFixture.h"

namespace corvale::test {
namespace {

RunOptions WithEnvironment(std::map<std::string, std::string> env) {
  RunOptions options;
  options.env = std::move(env);
  return options;
}

// Only Corvale.ini decides the connection: no password, options, service or
// session setting comes from PG* variables or a password file.
TEST_F(ShopTest, EnvironmentNeverChoosesTheConnection) {
  const PgCluster& cluster = Cluster();
  TempDir home;
  WriteFile(home / ".pgpass", "*:*:*:*:" + cluster.password + "\n");
  std::filesystem::permissions(
      home / ".pgpass", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string noPassword = "[Configurazione]\nIp=" + cluster.address +
                                 "\nNomeDb=" + db_.Name() + "\nUtente=" + cluster.user +
                                 "\nPassword=\n";
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    bool withPassword;  // false: Password= empty in Corvale.ini
    int exitCode;
  } cases[] = {
      {"PGPASSWORD for an empty password", {{"PGPASSWORD", cluster.password}}, false, 1},
      {"~/.pgpass for an empty password", {{"HOME", home.Path()}}, false, 1},
      {"PGPASSFILE for an empty password", {{"PGPASSFILE", home / ".pgpass"}}, false, 1},
      {"PGOPTIONS making the session read-only",
       {{"PGOPTIONS", "-c default_transaction_read_only=on"}},
       true,
       0},
      {"PGSERVICE naming no service", {{"PGSERVICE", "nosuchservice"}}, true, 0},
      {"PGUSER, PGHOST and PGPORT elsewhere",
       {{"PGUSER", "postgres"}, {"PGHOST", "127.0.0.99"}, {"PGPORT", "1"}},
       true,
       0},
  };
  int moved = 0;
  for (const Case& c : cases) {
    install_.WriteIni(c.withPassword ? db_.IniText() : noPassword);
    RunResult r = install_.Run({"N1~ABCDEFGHIJ04~1"}, WithEnvironment(c.env));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
    if (c.exitCode == 0) ++moved;
    EXPECT_EQ(Rows("select coalesce(sum(qta), 0) from tabdisponibile where codicenegozio = 'N1'"),
              Lines{std::to_string(moved)})
        << c.name;
  }
}

// --check connects as a run does, so the same variables leave it as they
// leave a run: an empty password stays empty.
TEST_F(ShopTest, EnvironmentNeverChoosesTheCheckedConnection) {
  const PgCluster& cluster = Cluster();
  install_.WriteIni("[Configurazione]\nIp=" + cluster.address + "\nNomeDb=" + db_.Name() +
                    "\nUtente=" + cluster.user + "\nPassword=\n");
  RunResult r = install_.Run({"--check"}, WithEnvironment({{"PGPASSWORD", cluster.password}}));
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("\nFAIL  database " + db_.Name() + " on "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace corvale::test
