/*
 * Tests how the six configuration globals (MaxRetry, Url, Ip, NomeDb, Utente, Password) are loaded
 * from an INI file. Each case writes a file, or none, calls LeggiIniDa or LeggiIni, then reads the
 * globals back. The globals are shared state that every read overwrites. The cases run one after
 * another in one process, and "present but empty" expects MaxRetry 3 right after "every key" set
 * 5. So a read must put every key the file lacks back to its default, not keep the previous value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "rtl/Process.h"
#include "support/TempDir.h"
#include "uBaseIni/uBaseIni.h"

namespace corvale::uBaseIni {
namespace {

using test::TempDir;
using test::WriteFile;

// Bundles the six globals so that one EXPECT_EQ compares them all; the defaulted == compares them
// member by member.
struct Settings {
  std::int32_t maxRetry;
  std::string url, ip, nomeDb, utente, password;
  bool operator==(const Settings&) const = default;
};

// Lets gtest print a mismatching Settings as readable values.
std::ostream& operator<<(std::ostream& os, const Settings& s) {
  return os << "{" << s.maxRetry << ", '" << s.url << "', '" << s.ip << "', '" << s.nomeDb << "', '"
            << s.utente << "', '" << s.password << "'}";
}

// A snapshot of the globals as the latest read left them.
Settings Loaded() { return {MaxRetry, Url, Ip, NomeDb, Utente, Password}; }

// What a read leaves when the file or the key is absent: MaxRetry 3, Ip the loopback address, Url
// and NomeDb empty.
const Settings kDefaults{3, "", "127.0.0.1", "", "dba", "qxv"};

TEST(LeggiIni, ReadsTheSixValuesWithTheirDefaults) {
  struct Case {
    const char* what;
    std::optional<std::string> ini;  // nothing: no file at all
    Settings expected;
  };
  const Case cases[] = {
      {"no file", std::nullopt, kDefaults},
      {"empty file", "", kDefaults},
      {"other section", "[Altro]\r\nIp=10.0.0.9\r\n", kDefaults},
      {"every key",
       "[Configurazione]\r\nMaxRetry=5\r\nUrl=http://stock.example/update\r\nIp=10.0.0.9\r\n"
       "NomeDb=negozi\r\nUtente=cassa\r\nPassword=segreta\r\n",
       {5, "http://stock.example/update", "10.0.0.9", "negozi", "cassa", "segreta"}},
      {"present but empty",
       "[Configurazione]\r\nIp=\r\nUtente=\r\nPassword=\r\n",
       {3, "", "", "", "", ""}},
      {"names in other case",
       "[CONFIGURAZIONE]\nurl=http://x/\nmaxretry=7\n",
       {7, "http://x/", "127.0.0.1", "", "dba", "qxv"}},
      {"quoted value",
       "[Configurazione]\nUrl=\"http://x/a b\"\n",
       {3, "http://x/a b", "127.0.0.1", "", "dba", "qxv"}},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so a file written by an earlier case never turns the "no file"
    // case into a read of old content.
    TempDir dir;
    if (c.ini) WriteFile(dir / "Corvale.ini", *c.ini);
    LeggiIniDa(dir / "Corvale.ini");
    EXPECT_EQ(Loaded(), c.expected) << c.what;
  }
}

// Hex is taken with the prefixes "0x", "$" or "x", so each of those cases gives 10. "2147483648"
// is one past the int32 range, so it falls back to 3. "$FFFFFFFF" fits in 32 bits and comes out as
// -1.
TEST(LeggiIni, MaxRetryFollowsTheIntegerRuleOrIsThree) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"MaxRetry=", 3},
      {"MaxRetry=abc", 3},
      {"MaxRetry=5 tries", 3},
      {"MaxRetry=0x0A", 10},
      {"MaxRetry=$A", 10},
      {"MaxRetry=x0A", 10},
      {"MaxRetry=-2", -2},
      {"MaxRetry=0", 0},
      {"MaxRetry = 4 ", 4},
      {"MaxRetry=2147483648", 3},
      {"MaxRetry=$FFFFFFFF", -1},
      {"MaxRetry=\"6\"", 6},
      // Inside the quotes nothing is trimmed, and the integer rule skips blanks only.
      {"MaxRetry=\" 6\"", 6},
      {"MaxRetry=\"\t6\"", 3},
      {"MaxRetry=\x01"
       "6",
       3},
      {"MaxRetry=\t6", 6},  // the reader trims the tab around the value
  };
  // One folder serves every case, because each case rewrites the whole file.
  TempDir dir;
  for (const auto& [line, expected] : cases) {
    WriteFile(dir / "Corvale.ini", std::string("[Configurazione]\r\n") + line + "\r\n");
    LeggiIniDa(dir / "Corvale.ini");
    EXPECT_EQ(MaxRetry, expected) << line;
  }
}

TEST(LeggiIni, ANameIsTakenFromTheProgramsFolder) {
  // The random part keeps concurrent or earlier runs from meeting each other's file in the shared
  // program folder.
  const std::string name = "LeggiIniTest-" + std::to_string(std::random_device()()) + ".ini";
  const std::string path = ExeDir() + kPathSeparator + name;
  WriteFile(path, "[Configurazione]\nNomeDb=dal_programma\n");
  LeggiIni(name);
  // Removed before the check, so the file never stays behind in the program's folder.
  std::remove(path.c_str());
  EXPECT_EQ(NomeDb, "dal_programma");
}

}  // namespace
}  // namespace corvale::uBaseIni
