-- The benchmark's shop: 500 articles in 3 colours and 8 sizes each, every
-- colour variant reported to the stock web service, and availability already
-- counted in 20 other shops, so that each look-up searches tables of a small
-- chain's size rather than a handful of rows.
--
-- Barcode of article a, colour c, size position p: 'B' || a (5 digits) ||
-- c (4 digits) || p (2 digits). The shops the benchmark moves stock in start
-- with no availability: BC for corvale, BB for corvale through PgBouncer, BS
-- for the psql script, BF for the floor, BW for the warm-up; bench/run adds a
-- shop for each parallel run.

insert into tabneg (codicenegozio, ragionesociale, areageografica)
select code, 'Negozio ' || code, area
from (values ('BC', 'Nord'), ('BB', 'Nord'), ('BS', 'Nord'), ('BF', 'Nord'), ('BW', 'Centro'))
       as s(code, area)
union all
select 'N' || lpad(n::text, 3, '0'), 'Negozio ' || n, (array['Nord', 'Centro', 'Sud'])[n % 3 + 1]
from generate_series(1, 20) as n;

insert into tabtipotgl (codicetipotgl, descrizione, tgl01, tgl02, tgl03, tgl04, tgl05, tgl06,
                        tgl07, tgl08, tgl09, tgl10, tgl11, tgl12, tgl13, tgl14, tgl15, tgl16,
                        tgl17, tgl18, tgl19, tgl20, tgl21, tgl22, tgl23, tgl24)
select 'T' || lpad(t::text, 2, '0'), 'Tipo taglia ' || t,
       '36', '38', '40', '42', '44', '46', '48', '50', '52', '54', '56', '58',
       'XS', 'S', 'M', 'L', 'XL', 'XXL', '3XL', '4XL', '5XL', 'TU', '1', '2'
from generate_series(1, 40) as t;

insert into tabart (codicearticolo, descrizione, codicetipotgl)
select 'A' || lpad(a::text, 5, '0'), 'Articolo ' || a, 'T' || lpad((a % 40 + 1)::text, 2, '0')
from generate_series(1, 500) as a;

insert into tabbarcode (barcode, articolo, cpf, colore, taglia)
select 'B' || lpad(a::text, 5, '0') || lpad(c::text, 4, '0') || lpad(p::text, 2, '0'),
       'A' || lpad(a::text, 5, '0'), 'P' || lpad(a::text, 5, '0'), 'C' || lpad(c::text, 3, '0'),
       'T' || lpad((a % 40 + 1)::text, 2, '0')
from generate_series(1, 500) as a, generate_series(1, 3) as c, generate_series(1, 8) as p;

insert into tabvarcpf (cpf, varfor, raggcolita, raggcoling, verocolita, verocoling)
select 'P' || lpad(a::text, 5, '0'), 'C' || lpad(c::text, 3, '0'), 'Colore ' || c,
       'Colour ' || c, null, null
from generate_series(1, 500) as a, generate_series(1, 3) as c;

insert into tabdisponibile (codicenegozio, barcode, cpf, articolo, colore, varfor, taglia,
                            postgl, qta)
select 'N' || lpad(n::text, 3, '0'), b.barcode, trim(b.cpf), trim(b.articolo), trim(b.colore),
       trim(b.colore), 'M', substr(b.barcode, 11, 2), (n + length(b.barcode)) % 7
from generate_series(1, 20) as n, tabbarcode as b
where substr(b.barcode, 2, 5)::int % 5 = n % 5;

analyze tabneg, tabtipotgl, tabart, tabbarcode, tabvarcpf, tabdisponibile;
