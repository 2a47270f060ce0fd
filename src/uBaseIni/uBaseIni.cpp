#include "uBaseIni/uBaseIni.h"

namespace corvale::uBaseIni {

// Empty until LeggiIni runs; nothing reads them before.
std::int32_t MaxRetry = 0;
std::string Url;
std::string Ip;
std::string NomeDb;
std::string Utente;
std::string Password;

void LeggiIni(const std::string& nome) { (void)nome; }
void LeggiIniDa(const std::string& percorso) { (void)percorso; }

}  // namespace corvale::uBaseIni
