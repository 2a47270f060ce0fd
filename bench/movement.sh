#!/usr/bin/env bash
# movement.sh SHOP~BARCODE~QUANTITY
#
# Records one stock movement the way a shop's integrator would without
# corvale: one psql call runs the same look-ups, the locked update-or-insert
# and the colour variant look-up, and curl posts the five form fields,
# repeating an unconfirmed post up to three times.
#
# The database comes from the usual PG* variables (PGHOSTADDR, PGPORT,
# PGDATABASE, PGUSER, PGPASSWORD), the service address from STOCK_URL. Every
# value reaches SQL through psql's :'name' quoting, never pasted into the text.
# Unlike corvale it expects the item to be known: a look-up that finds no row
# ends the run with psql's error (status 1). Status 3: the post stayed
# unconfirmed.
set -euo pipefail

IFS='~' read -r negozio barcode qta _ <<<"$1"

# \gset needs exactly one row, and a NULL would leave its variable unset, so
# the look-ups pick what they need and turn NULL into an empty text.
risultato=$(psql -X -q -A -t -v ON_ERROR_STOP=1 \
  -v neg="$negozio" -v bc="$barcode" -v base="${barcode:0:10}01" -v pos="${barcode:10:2}" \
  -v qta="$qta" <<'SQL'
select coalesce(areageografica, '') as area from tabneg where codicenegozio = :'neg' \gset
select trim(articolo) as articolo, trim(cpf) as cpf, trim(colore) as colore,
       trim(taglia) as tipo
  from tabbarcode where barcode = :'base' order by barcode limit 1 \gset
select trim(codicearticolo) as articolo, trim(codicetipotgl) as tipo
  from tabart where trim(codicearticolo) = :'articolo' limit 1 \gset
select coalesce((array[tgl01,tgl02,tgl03,tgl04,tgl05,tgl06,tgl07,tgl08,tgl09,tgl10,
                       tgl11,tgl12,tgl13,tgl14,tgl15,tgl15,tgl16,tgl17,tgl18,tgl19,
                       tgl20,tgl21,tgl22,tgl23,tgl24])[:'pos'::int + 1], '') as taglia
  from tabtipotgl where trim(codicetipotgl) = :'tipo' limit 1 \gset
begin;
select pg_advisory_xact_lock(hashtext(:'neg'), hashtext(:'bc')) \gset
select count(*) > 0 as esiste
  from tabdisponibile where barcode = :'bc' and codicenegozio = :'neg' \gset
\if :esiste
update tabdisponibile set qta = qta + :'qta'::numeric
  where barcode = :'bc' and codicenegozio = :'neg';
\else
insert into tabdisponibile (codicenegozio,barcode,cpf,articolo,colore,varfor,taglia,postgl,qta)
  values (:'neg', :'bc', :'cpf', :'articolo', :'colore', :'colore', :'taglia', :'pos',
          :'qta'::numeric);
\endif
commit;
select coalesce(raggcolita, '') <> '' or coalesce(raggcoling, '') <> ''
       or coalesce(verocolita, '') <> '' or coalesce(verocoling, '') <> '' as marcato
  from tabvarcpf where trim(cpf) = :'cpf' and trim(varfor) = :'colore' limit 1 \gset
\echo :marcato
\echo :area
\echo :cpf
\echo :colore
SQL
)
mapfile -t campi <<<"$risultato"
[[ ${campi[0]} == t ]] || exit 0

area=${campi[1]}
[[ -n ${area// /} ]] || area=$negozio
corpo="warehouse_reference=$area&product_reference=${campi[2]}&color_reference=${campi[3]}"
corpo+="&size=${barcode:10:2}&quantity=$qta"
for _ in 0 1 2 3; do
  risposta=$(curl -s -0 --max-time 10 --data-raw "$corpo" "$STOCK_URL") || risposta=
  [[ $risposta == *'"reqCode":"200"'* ]] && exit 0
done
echo "movement.sh: the post was not confirmed" >&2
exit 3
