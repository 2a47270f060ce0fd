-- A small clothing chain for the demo: three shops, three articles in their
-- colours and sizes, the colour variants the stock web service wants to hear
-- about, and some availability already counted. Barcodes are the article and
-- colour in ten characters, then the size position in two, from 01.

insert into tabneg (codicenegozio, ragionesociale, areageografica) values
  ('N1', 'Negozio Centro', 'Nord'),
  ('N2', 'Negozio Stazione', 'Sud'),
  ('N3', 'Outlet Vialba', null);

-- The label of size position NN is read from column tgl(NN+1) (up to
-- position 14); tgl01 belongs to position 00, which these articles do not use.
insert into tabtipotgl (codicetipotgl, descrizione, tgl02, tgl03, tgl04, tgl05, tgl06, tgl07,
                        tgl08, tgl09) values
  ('ADU', 'Adulto XS-XXL', 'XS', 'S', 'M', 'L', 'XL', 'XXL', null, null),
  ('NUM', 'Numerica 40-54', '40', '42', '44', '46', '48', '50', '52', '54'),
  ('UNI', 'Taglia unica', 'TU', null, null, null, null, null, null, null);

insert into tabart (codicearticolo, descrizione, codicetipotgl) values
  ('MAG100', 'Maglia girocollo cotone', 'ADU'),
  ('PAN200', 'Pantalone chino', 'NUM'),
  ('SCI300', 'Sciarpa lana', 'UNI');

-- Every size of every colour, as the shop system labels them.
insert into tabbarcode (barcode, articolo, cpf, colore, taglia)
select b.base || lpad(pos::text, 2, '0'), b.articolo, b.cpf, b.colore, b.taglia
from (values
        ('8001000101', 'MAG100', 'MG100', 'BLU', 'ADU', 6),
        ('8001000102', 'MAG100', 'MG100', 'ROS', 'ADU', 6),
        ('8002000201', 'PAN200', 'PN200', 'BEI', 'NUM', 8),
        ('8003000301', 'SCI300', 'SC300', 'GRI', 'UNI', 1)
     ) as b(base, articolo, cpf, colore, taglia, sizes),
     generate_series(1, b.sizes) as pos;

-- Blue and beige are sold on line too, so their movements are reported; red
-- has a row with no names (not reported), grey has no row at all.
insert into tabvarcpf (cpf, varfor, raggcolita, raggcoling, verocolita, verocoling) values
  ('MG100', 'BLU', 'Blu', 'Blue', 'Blu navy', 'Navy blue'),
  ('MG100', 'ROS', null, null, null, null),
  ('PN200', 'BEI', 'Beige', 'Beige', 'Sabbia', 'Sand');

insert into tabdisponibile (codicenegozio, barcode, cpf, articolo, colore, varfor, taglia,
                            postgl, qta) values
  ('N2', '800100010204', 'MG100', 'MAG100', 'ROS', 'ROS', 'L', '04', 5),
  ('N1', '800200020103', 'PN200', 'PAN200', 'BEI', 'BEI', '44', '03', 2);
