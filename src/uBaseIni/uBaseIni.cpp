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
std::string UrlRootCert;
std::string SslMode;
std::string SslRootCert;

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
  // MaxRetry is read as text first, so that a value that is not an integer
  // falls back to the default instead of failing. The shop system's
  // installed default password stands unless the file sets its own; it is a
  // setting like the others and never leaves the process except towards the
  // database server. Without the last three keys a file behaves as before:
  // a plain database connection, and an https Url checked against the
  // system's trusted roots.
  const std::vector<std::string> v = ini.ReadStrings(kSezione, {{"MaxRetry", ""},
                                                                {"Url", ""},
                                                                {"Ip", "127.0.0.1"},
                                                                {"NomeDb", ""},
                                                                {"Utente", "dba"},
                                                                {"Password", "qxv"},
                                                                {"UrlRootCert", ""},
                                                                {"SslMode", "disable"},
                                                                {"SslRootCert", ""}});
  MaxRetry = StrToIntDef(v[0], kMaxRetryPredefinito);
  Url = v[1];
  Ip = v[2];
  NomeDb = v[3];
  Utente = v[4];
  Password = v[5];
  UrlRootCert = v[6];
  SslMode = v[7];
  SslRootCert = v[8];
}

std::string PercorsoDaImpostazione(const std::string& nome) {
  if (nome.empty() || IsAbsolutePath(nome)) return nome;
  return ExeDir() + kPathSeparator + nome;
}

}  // namespace corvale::uBaseIni
