/*
 * Checks that the database a run uses can be reached and that each shop table has the columns,
 * rights and write conditions a run needs. CheckServers first reports every server listed in Ip
 * and which one a run would pick. CheckDatabase then connects through TDataMod and reports the
 * server version and the encryption. Only if that succeeds does it pass each entry of ShopTables()
 * to CheckTable and finish with CheckErrorRecord. CheckTable learns what it needs from the
 * catalogue through AskColumnRights and AskWriteHazards and never tries a write. It turns the
 * answers into one ok or fail line per table, plus a warning when row security applies.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "DtaMod/DtaMod.h"
#include "DtaMod/ServerList.h"
#include "DtaMod/ServerRole.h"
#include "check/Checks.h"
#include "check/ShopTables.h"
#include "rtl/Exception.h"
#include "rtl/Text.h"
#include "uBaseIni/uBaseIni.h"

namespace corvale::check {
namespace {

// The separator goes only between items: {"a","b"} with ", " gives "a, b", and an empty list gives
// "". An empty leading item leaves joined empty, so the next item gets no separator.
std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string joined;
  for (const std::string& item : items) joined += joined.empty() ? item : separator + item;
  return joined;
}

// "a", "a and b", "a, b and c".
std::string Enumeration(const std::vector<std::string>& items) {
  // With fewer than two items there is no joining word; otherwise all but the last are joined with
  // commas and the last follows " and ".
  if (items.size() < 2) return Join(items, "");
  return Join({items.begin(), items.end() - 1}, ", ") + " and " + items.back();
}

// The columns a run names in the table, each once.
std::vector<std::string> NamedColumns(const TableUse& use) {
  // A column named in several lists, for example read and updated, appears once. "*" is skipped:
  // mixed with names it would reach the catalogue query as a column called "*" and show as
  // missing, since only a list that is exactly "*" means all columns.
  std::vector<std::string> names;
  for (const auto* list : {&use.reads, &use.inserts, &use.updates, &use.alsoNamed})
    for (const char* name : *list)
      if (std::string(name) != "*" && std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
  return names;
}

struct ColumnRights {
  bool present = false;
  // Both lists join column names with ", " and stay empty when nothing is missing or denied.
  std::string missing;  // "a, b"
  std::string denied;   // "a, b"
};

// For one table (as the run's unqualified name finds it on the search path)
// and a comma-separated list of columns ("*": all of them): whether the table
// is there, which listed columns are not, and which present ones the user
// may not use for `privilege`. From the catalogue only: nothing is tried.
ColumnRights AskColumnRights(TDataMod& dataMod, const std::string& table,
                             const std::string& columns, const char* privilege) {
  // The table, the column list and the privilege all enter as parameters. string_to_array splits
  // on commas alone, so the names must come without blanks, as Join(…, ",") gives them. The
  // missing list holds the listed names that the catalogue lacks. The denied list covers only the
  // names that are present, so a missing column is never reported twice. When to_regclass cannot
  // resolve the table, presente is false, and callers stop there.
  TQuery* qry = nullptr;
  dataMod.DbQry(
      qry, Statement("with p as (select ")
               .Text(table)
               .Sql("::text as tabella, ")
               .Text(columns)
               .Sql("::text as colonne, ")
               .Text(privilege)
               .Sql("::text as diritto), "
                    "t as (select to_regclass(p.tabella)::oid as oid from p), "
                    "c as (select a.attnum, a.attname::text as nome from pg_attribute a, t "
                    "where a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped), "
                    "n as (select unnest(case when p.colonne = '*' "
                    "then array(select nome from c order by attnum) "
                    "else string_to_array(p.colonne, ',') end) as nome from p) "
                    "select (select oid from t) is not null as presente, "
                    "coalesce((select string_agg(n.nome, ', ') from n "
                    "where n.nome not in (select nome from c)), '') as mancanti, "
                    "coalesce((select string_agg(n.nome, ', ') from n join c using (nome), t, p "
                    "where not has_column_privilege(t.oid, c.attnum, p.diritto)), '') as negate"));
  // The server gives a boolean as the text "t" or "f", so presence is a comparison with "t".
  ColumnRights rights{qry->FieldByName("presente").AsString() == "t",
                      qry->FieldByName("mancanti").AsString(),
                      qry->FieldByName("negate").AsString()};
  qry->Close();
  return rights;
}

// What the catalogue says against writing a table, beyond rights: columns
// that must have a value the run's insert does not give (NOT NULL without a
// default), and row security that applies to the user (not the owner of a
// table that does not force it on its owner, neither a superuser nor allowed
// to bypass it).
struct WriteHazards {
  // The names come in column order, and the list is empty when every NOT NULL column is inserted
  // or filled by the server.
  std::string unfilled;  // "a, b"
  bool rowSecurity = false;
};

WriteHazards AskWriteHazards(TDataMod& dataMod, const std::string& table,
                             const std::string& insertedColumns) {
  TQuery* qry = nullptr;
  // Identity and generated columns count as filled, like columns with a default. Row security is
  // coalesced to false when the table or the current role is not found.
  dataMod.DbQry(
      qry, Statement("with t as (select to_regclass(")
               .Text(table)
               .Sql(")::oid as oid) "
                    "select coalesce((select string_agg(a.attname::text, ', ' order by a.attnum) "
                    "from pg_attribute a, t where a.attrelid = t.oid and a.attnum > 0 "
                    "and not a.attisdropped and a.attnotnull and not a.atthasdef "
                    "and a.attidentity = '' and a.attgenerated = '' "
                    "and not a.attname::text = any(string_to_array(")
               .Text(insertedColumns)
               .Sql(", ','))), '') as obbligatorie, "
                    "coalesce((select c.relrowsecurity "
                    "and (c.relforcerowsecurity or c.relowner <> r.oid) "
                    "and not r.rolsuper and not r.rolbypassrls "
                    "from pg_class c, t, pg_roles r where c.oid = t.oid "
                    "and r.rolname = current_user), false) as sicurezza"));
  WriteHazards hazards{qry->FieldByName("obbligatorie").AsString(),
                       qry->FieldByName("sicurezza").AsString() == "t"};
  qry->Close();
  return hazards;
}

// The effective database name: an empty NomeDb means the user's own.
std::string DatabaseName() {
  return uBaseIni::NomeDb.empty() ? uBaseIni::Utente : uBaseIni::NomeDb;
}

// A table missing from the database ends the check at once. Otherwise missing columns, denied
// rights and unfilled NOT NULL columns gather into a single line, so a table yields one ok or fail
// line, plus at most one row-security warning.
void CheckTable(CheckReport& report, TDataMod& dataMod, const TableUse& use) {
  const std::string subject = std::string("table ") + use.table;
  // A table whose use is marked reportOnly fails through FailReport; any other table fails through
  // Fail.
  const auto fail = [&](const std::string& cause, const std::string& remedy) {
    if (use.reportOnly)
      report.FailReport(subject, cause, remedy);
    else
      report.Fail(subject, cause, remedy);
  };
  // This call serves for presence and missing columns only; its denied list is not used.
  const ColumnRights named =
      AskColumnRights(dataMod, use.table, Join(NamedColumns(use), ","), "SELECT");
  if (!named.present) {
    fail("not found in database " + DatabaseName(),
         "check NomeDb in " + uBaseIni::PercorsoIni("") +
             ", or the user's search_path, or create the shop's tables");
    return;
  }
  std::vector<std::string> faults;
  if (!named.missing.empty()) faults.push_back("missing column(s) " + named.missing);

  struct Need {
    const std::vector<const char*>& columns;
    const char* privilege;
    const char* verb;
  };
  std::vector<std::string> verbs;
  std::vector<std::string> grants;
  // Each kind of use that has columns gets its own query: reads are asked for SELECT, inserts for
  // INSERT and updates for UPDATE. A kind with no columns adds neither a verb nor a fault.
  for (const Need& need : {Need{use.reads, "SELECT", "read"}, Need{use.inserts, "INSERT", "insert"},
                           Need{use.updates, "UPDATE", "update"}}) {
    if (need.columns.empty()) continue;
    verbs.emplace_back(need.verb);
    // A reads list of just "*" joins to "*" and so covers every column of the table.
    const std::vector<std::string> columns(need.columns.begin(), need.columns.end());
    const ColumnRights rights =
        AskColumnRights(dataMod, use.table, Join(columns, ","), need.privilege);
    if (rights.denied.empty()) continue;
    faults.push_back(uBaseIni::Utente + " may not " + need.verb + " " + rights.denied);
    // Each denial also records its privilege for the remedy. With reads and updates denied, the
    // remedy reads "grant SELECT and UPDATE on …".
    grants.emplace_back(need.privilege);
  }
  // Write hazards are asked about only when the run writes. Unfilled columns matter only for
  // inserts, because an update leaves the other columns as they are.
  const bool writes = !use.inserts.empty() || !use.updates.empty();
  std::string remedy;
  if (writes) {
    const std::vector<std::string> inserted(use.inserts.begin(), use.inserts.end());
    const WriteHazards hazards = AskWriteHazards(dataMod, use.table, Join(inserted, ","));
    if (!use.inserts.empty() && !hazards.unfilled.empty()) {
      faults.push_back("column(s) " + hazards.unfilled +
                       " must have a value, but a run's insert gives none");
      remedy = "give them a default, or drop their NOT NULL";
    }
    // A warning adds no fault, so the table can still end with an ok line.
    if (hazards.rowSecurity)
      report.Warn(subject,
                  "row security applies to " + uBaseIni::Utente +
                      ", who neither owns the table nor bypasses it: a policy may hide the "
                      "shop's row from the update or refuse the insert, and the run would end "
                      "with status 2",
                  "make sure the table's policies let " + uBaseIni::Utente +
                      " read, insert and update every shop's rows");
  }
  if (faults.empty()) {
    // The verbs keep the order reads, inserts, updates: a table that is read and updated gives
    // "may read and update".
    report.Ok(subject, "columns present, may " + Enumeration(verbs));
    return;
  }
  // This branch is taken only when the sole fault is unfilled columns, with no denial and no
  // missing column; only then is the remedy to give them a default or drop NOT NULL.
  if (grants.empty() && !remedy.empty() && named.missing.empty()) {
    fail(Join(faults, "; "), remedy);
    return;
  }
  // When any right is denied, the remedy is the grant, even if columns are missing too. Otherwise
  // missing columns remain, possibly along with unfilled ones, and the remedy asks for the
  // columns.
  fail(Join(faults, "; "), grants.empty() ? "the shop's tables must have the columns a run uses"
                                          : "grant " + Enumeration(grants) + " on " + use.table +
                                                " to " + uBaseIni::Utente);
}

// With several servers in Ip: each one's role, and the one a run would use
// (the first that accepts writes). A server that is down is a warning only
// while another one takes the movements; none at all fails the database
// check that follows.
void CheckServers(CheckReport& report) {
  const std::vector<std::string> servers = ServerList(uBaseIni::Ip);
  // With one server or none there is no choice to show; the connection check below covers it.
  if (servers.size() < 2) return;
  // chosen marks that a writable server was already met, so only the first one is labelled as the
  // one a run uses; later writable servers are still reported ok.
  bool chosen = false;
  for (const std::string& server : servers) {
    const std::string subject = "server " + server;
    const ServerRole role = AskServerRole(server);
    if (!role.reachable) {
      report.Warn(subject, "not reachable: " + role.failure,
                  "a run passes it over; check that it runs if it should take the movements");
      continue;
    }
    // A standby and a primary whose transactions are read-only by default both count as readOnly;
    // standby only changes the wording.
    if (role.readOnly) {
      report.Ok(subject, std::string("reachable, ") +
                             (role.standby ? "standby" : "primary but read-only") +
                             ": a run passes it over");
      continue;
    }
    report.Ok(subject, std::string("reachable, primary, accepts writes") +
                           (chosen ? "" : ": a run uses this one"));
    chosen = true;
  }
}

}  // namespace

void CheckDatabase(CheckReport& report) {
  CheckServers(report);
  const std::string subject =
      "database " + DatabaseName() + " on " + uBaseIni::Ip + " as " + uBaseIni::Utente;
  TDataMod dataMod;
  // The SSL setting only picks the wording of the remedy. It is compared without regard to ASCII
  // case, so an empty value or "Disable" leaves SslMode and SslRootCert out of the advice.
  const bool encrypted = !uBaseIni::SslMode.empty() && !SameTextAscii(uBaseIni::SslMode, "disable");
  try {
    dataMod.DbConnect();
    TQuery* qry = nullptr;
    dataMod.DbQry(qry, Statement("show server_version"));
    // An empty Cifratura means a plain connection and selects the "not encrypted" wording.
    const std::string encryption = dataMod.Cifratura();
    report.Ok(subject,
              "connected, PostgreSQL " + qry->FieldByName("server_version").AsString() +
                  (encryption.empty() ? ", not encrypted (SslMode = " + uBaseIni::SslMode + ")"
                                      : ", encrypted with " + encryption +
                                            " (SslMode = " + uBaseIni::SslMode + ")"));
    qry->Close();
  } catch (const Exception& e) {
    report.Fail(subject, e.Message(),
                (encrypted ? "check Ip, NomeDb, Utente, Password, SslMode and SslRootCert in "
                           : "check Ip, NomeDb, Utente and Password in ") +
                    uBaseIni::PercorsoIni("") + " and that the server runs and admits this user");
    // Without a connection the table checks would only repeat this failure, so they are skipped
    // after this line.
    report.Detail("the shop tables are not checked without a connection");
    return;
  }
  // A fault part way through counts as one more failure, and the tables after it go unchecked.
  try {
    for (const TableUse& use : ShopTables()) CheckTable(report, dataMod, use);
    CheckErrorRecord(report, dataMod);
  } catch (const Exception& e) {
    report.Fail("shop tables", e.Message(), "check the connection and run the check again");
  }
}

}  // namespace corvale::check
