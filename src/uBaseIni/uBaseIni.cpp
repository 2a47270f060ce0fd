#include "uBaseIni/uBaseIni.h"

#include "rtl/Process.h"
#include "rtl/ProfileFile.h"
#include "rtl/StrToInt.h"

namespace corvale::uBaseIni {

// Empty until LeggiIni runs; nothing reads them before.
std::int32_t MaxRetry = 0;
std::string Url;
std::string Ip;
std::string NomeDb;
std::string Utente;
std::string Password;

namespace {

constexpr char kNomeIni[] = "Corvale.ini";
constexpr std::int32_t kMaxRetryPredefinito = 3;

}  // namespace

void LeggiIni(const std::string& nome) { LeggiIniDa(PercorsoIni(nome)); }

std::string PercorsoIni(const std::string& nome) {
  return ExeDir() + kPathSeparator + (nome.empty() ? std::string(kNomeIni) : nome);
}

void LeggiIniDa(const std::string& percorso) {
  const ProfileFile ini(percorso);
  // Read as text first, so that a value that is not an integer falls back
  // to the default instead of failing.
  MaxRetry = StrToIntDef(ini.ReadString(kSezione, "MaxRetry", ""), kMaxRetryPredefinito);
  Url = ini.ReadString(kSezione, "Url", "");
  Ip = ini.ReadString(kSezione, "Ip", "127.0.0.1");
  NomeDb = ini.ReadString(kSezione, "NomeDb", "");
  Utente = ini.ReadString(kSezione, "Utente", "dba");
  // The shop system's installed default password; a site sets its own in
  // the file. It is a setting like the others and never leaves the process
  // except towards the database server.
  Password = ini.ReadString(kSezione, "Password", "qxv");
}

}  // namespace corvale::uBaseIni
