#pragma once
// The settings of Corvale.ini (section [Configurazione]), loaded once at start
// by LeggiIni and read by the data module and the web notification.

#include <cstdint>
#include <string>

namespace corvale::uBaseIni {

extern std::int32_t MaxRetry;    // posts repeated after an unconfirmed one; default 3
extern std::string Url;          // web service address; default empty (no post)
extern std::string Ip;           // database server; default "127.0.0.1"
extern std::string NomeDb;       // database name; default empty
extern std::string Utente;       // database user; default "dba"
extern std::string Password;     // database password; default "qxv"; never logged or shown
extern std::string UrlRootCert;  // PEM file of the roots trusted for an https Url; default
                                 // empty (the system's trust store)
extern std::string SslMode;      // the database connection's TLS (libpq's sslmode); default
                                 // "disable"
extern std::string SslRootCert;  // PEM file of the roots trusted for the database server;
                                 // default empty (the system's trust store)

// The section and the keys LeggiIni reads, as a file names them.
inline constexpr char kSezione[] = "Configurazione";
inline constexpr const char* kChiavi[] = {"MaxRetry",    "Url",     "Ip",
                                          "NomeDb",      "Utente",  "Password",
                                          "UrlRootCert", "SslMode", "SslRootCert"};

// Loads the values from `nome` in the program's folder ("Corvale.ini"
// when `nome` is empty). Never fails: a missing or unreadable file, section
// or key gives the defaults, and a MaxRetry that is not an integer gives 3.
void LeggiIni(const std::string& nome);

// The full name LeggiIni reads `nome` from.
std::string PercorsoIni(const std::string& nome);

// The full name of a file a setting names (UrlRootCert, SslRootCert): a
// relative name is taken from the program's folder, like Corvale.ini; empty
// stays empty.
std::string PercorsoDaImpostazione(const std::string& nome);

// The same, from a file given by its full path (for tests and tools).
void LeggiIniDa(const std::string& percorso);

}  // namespace corvale::uBaseIni
