/*
 * Builds the list of shop tables once, on first call, and hands every caller that same list; the
 * check weighs each entry's reads, inserts, updates and other named columns against the user's
 * rights.
 */
#include "check/ShopTables.h"

namespace corvale::check {

const std::vector<TableUse>& ShopTables() {
  // Entries follow TableUse's field order: table, reads, inserts, updates, alsoNamed, and then
  // reportOnly, which only tabweberr sets.
  static const std::vector<TableUse> tables = {
      {"tabneg", {"*"}, {}, {}, {"codicenegozio", "areageografica"}},
      {"tabbarcode", {"barcode", "articolo", "cpf", "colore", "taglia"}, {}, {}, {}},
      {"tabart", {"codicearticolo", "codicetipotgl"}, {}, {}, {}},
      {"tabtipotgl",
       {"codicetipotgl", "tgl01", "tgl02", "tgl03", "tgl04", "tgl05", "tgl06", "tgl07", "tgl08",
        "tgl09",         "tgl10", "tgl11", "tgl12", "tgl13", "tgl14", "tgl15", "tgl16", "tgl17",
        "tgl18",         "tgl19", "tgl20", "tgl21", "tgl22", "tgl23", "tgl24"},
       {},
       {},
       {}},
      {"tabdisponibile",
       {"*"},
       {"codicenegozio", "barcode", "cpf", "articolo", "colore", "varfor", "taglia", "postgl",
        "qta"},
       {"qta"},
       {}},
      {"tabvarcpf",
       {"*"},
       {},
       {},
       {"cpf", "varfor", "raggcolita", "raggcoling", "verocolita", "verocoling"}},
      {"tabweberr",
       {},
       {"codicenegozio", "barcode", "cpf", "articolo", "colore", "taglia", "postgl", "qta", "data",
        "ora"},
       {},
       {},
       true},
  };
  return tables;
}

}  // namespace corvale::check
