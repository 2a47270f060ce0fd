#include "DtaMod/ServerRole.h"

#include "DtaMod/PgConnection.h"
#include "rtl/Exception.h"
#include "uBaseIni/uBaseIni.h"

namespace corvale {

ServerRole AskServerRole(const std::string& server) {
  ServerRole role;
  try {
    PgConnection pg;
    PgSettings settings;
    settings.server = server;
    settings.database = uBaseIni::NomeDb;
    settings.user = uBaseIni::Utente;
    settings.password = uBaseIni::Password;
    settings.anyRole = true;
    settings.sslMode = uBaseIni::SslMode;
    settings.sslRootCert = uBaseIni::PercorsoDaImpostazione(uBaseIni::SslRootCert);
    pg.Open(settings);
    // transaction_read_only is what the client library itself asks to tell
    // a server that takes writes from one that does not.
    const PgRows rows = pg.Run(
        Statement("select pg_is_in_recovery(), current_setting('transaction_read_only') = 'on'"));
    role.reachable = true;
    if (!rows.rows.empty() && rows.rows[0].size() == 2) {
      role.standby = rows.rows[0][0].value_or("") == "t";
      role.readOnly = rows.rows[0][1].value_or("") == "t";
    }
  } catch (const Exception& e) {
    role.failure = e.Message();
  }
  return role;
}

}  // namespace corvale
