-- Demo contents shared by the demo business databases: applications, courier services, articles, partners,
-- documents of the last 60 days and a few shipments already booked. Two partners' localities are typed as people
-- type them: IONESCU MARIA's with diacritics and a blank for the hyphen, ȘTEFĂNESCU ANDREI's misspelt.
-- Load after the firm's own file (it picks document operators from emitent). psql variables:
--   seed   small integer that shuffles dates and partners, so two firms do not look identical
--   serie  the firm's invoice series

insert into aplicatie_mob (aplicatie_mob, activ, obs) values
    ('wcolvarin', true, 'AWB Fan Courier ridicare de la terti'),
    ('wkorlinmobil', true, 'Comenzi agenti'),
    ('wpontaj', false, 'Scos din uz');

insert into fc_tip_serviciu (tip_serviciu) values
    ('Standard'), ('Cont Colector'), ('RedCode'), ('Red code-Cont Colector'),
    ('Express Loco 1H'), ('Express Loco 2H'), ('Express Loco 4H'), ('Express Loco 6H'),
    ('Export'), ('CollectPoint'), ('FANbox'), ('Produse Albe'), ('Transport Marfa');

insert into articol (articol, um, greutate_bruta, greutate_neta) values
    ('Laptop Lenovo IdeaPad 5 15ALC05', 'buc', 2.4, 1.7),
    ('Imprimanta HP LaserJet M209dw', 'buc', 7.8, 6.5),
    ('Monitor Dell P2422H 24"', 'buc', 6.1, 4.3),
    ('Telefon Samsung Galaxy A54', 'buc', 0.45, 0.2),
    ('Router TP-Link Archer AX55', 'buc', 0.9, 0.5),
    ('UPS APC Back-UPS 700VA', 'buc', 5.6, 4.9),
    ('Masina de spalat Arctic APL71222XLW3', 'buc', 62, 57),
    ('Acumulator laptop 45Wh', 'buc', 0.35, 0.3),
    ('Cablu alimentare 1.5m', 'buc', 0.15, 0.12),
    ('Toner HP 135A', 'buc', 0.8, 0.6),
    ('Manopera reparatie', 'ora', null, null),
    ('Diagnoza', 'buc', null, null),
    ('Transport', 'buc', null, null);

insert into partener (partener, da_nu_persoana_juridica, mod_livrare_marfa_default, cod_fiscal, cod_iso_judet, judet,
                      localitate, strada, nr_strada, adresa, contacte_telefoane, telefon, email_adr, cod_postal)
values
    ('ALFA ELECTRONICS SRL', true, 'Curier', 'RO14520871', 'CJ', 'Cluj', 'Cluj-Napoca', 'Calea Dorobantilor', '98',
     'Calea Dorobantilor nr. 98, Cluj-Napoca', 'Sorin Pop', '0264590111', 'office@alfaelectronics.ro', '400609'),
    ('POPESCU ION (client fidel)', false, 'Curier', null, 'B', 'Bucuresti', 'Bucuresti', 'Sos. Pantelimon', '241',
     'Sos. Pantelimon nr. 241, bl. 12, sc. A, ap. 40', 'Popescu Ion', '0723456789', 'ion.popescu@yahoo.com',
     '021591'),
    ('DIGITAL SERVICE PLUS SRL', true, 'Ridicare', 'RO22873410', 'BV', 'Brasov', 'Brasov', 'Str. Zizinului', '110',
     'Str. Zizinului nr. 110, Brasov', 'Adrian Vlad', '0268470333', 'contact@digitalplus.ro', '500407'),
    ('IONESCU MARIA', false, null, null, 'NT', 'Neamț', 'Piatra Neamț', 'Str. Mihai Eminescu', '12',
     'Str. Mihai Eminescu nr. 12, Piatra Neamț', 'Ionescu Maria', '0734100200', 'maria.ionescu@gmail.com', '610029'),
    ('CONSTRUCȚII MUREȘ SRL', true, 'Curier', 'RO9812744', 'MS', 'Mures', 'Targu Mures', 'Str. Gheorghe Doja', '64',
     'Str. Gheorghe Doja nr. 64, Targu Mures', 'Levente Szabo', '0265211480', 'birou@constructiimures.ro', '540146'),
    ('ȘTEFĂNESCU ANDREI', false, null, null, 'SB', 'Sibiu', 'Sibu', 'Str. Nicolae Balcescu', '17',
     'Str. Nicolae Balcescu nr. 17, Sibiu', 'Ștefănescu Andrei', '0741987654', 'andrei.stefanescu@gmail.com',
     '550159'),
    ('BETA OFFICE SOLUTIONS SRL', true, 'Curier', 'RO31158902', 'TM', 'Timis', 'Timisoara', 'Bd. Revolutiei din 1989',
     '5', 'Bd. Revolutiei din 1989 nr. 5, Timisoara', 'Raluca Mihai', '0256490720', 'achizitii@betaoffice.ro',
     '300034'),
    ('RADU ELENA (garantie extinsa)', false, 'Curier', null, 'BH', 'Bihor', 'Oradea', 'Str. Louis Pasteur', '22',
     'Str. Louis Pasteur nr. 22, Oradea', 'Radu Elena', '0758321456', 'elena.radu@outlook.com', '410187'),
    ('AGROMEC BARAGAN SA', true, 'Curier', 'RO2071125', 'IL', 'Ialomita', 'Slobozia', 'Str. Viitorului', '2',
     'Str. Viitorului nr. 2, Slobozia', 'Nicolae Tudor', '0243231550', 'secretariat@agromecbaragan.ro', '920052'),
    ('MOLDOVAN VASILE', false, null, null, 'CJ', 'Cluj', 'Dej', 'Str. 1 Mai', '9', 'Str. 1 Mai nr. 9, Dej',
     'Moldovan Vasile', '0762110220', null, '405200'),
    ('CLINICA DENTARA ZAMBET SRL', true, 'Curier', 'RO27741093', 'IS', 'Iasi', 'Iasi', 'Bd. Independentei', '16',
     'Bd. Independentei nr. 16, Iasi', 'Dr. Irina Lungu', '0232240360', 'receptie@clinicazambet.ro', '700102'),
    ('CONSTANTIN GHEORGHE', false, null, null, 'CT', 'Constanta', 'Constanta', 'Bd. Tomis', '143',
     'Bd. Tomis nr. 143, bl. T3, ap. 12', 'Constantin Gheorghe', '0727555666', 'gigi.constantin@yahoo.com',
     '900591');

insert into partener_punct_lucru (partener, partener_punct_lucru, cod_iso_judet, judet, localitate, strada, nr_strada,
                                  adresa, telefon, email_adr, cod_postal)
values
    ('ALFA ELECTRONICS SRL', 'Magazin Iulius Mall', 'CJ', 'Cluj', 'Cluj-Napoca', 'Str. Alexandru Vaida Voevod', '53B',
     'Iulius Mall, parter', '0264590112', 'iulius@alfaelectronics.ro', '400436'),
    ('ALFA ELECTRONICS SRL', 'Depozit Apahida', 'CJ', 'Cluj', 'Apahida', 'Str. Principala', '12',
     'Str. Principala nr. 12, Apahida', '0264590113', 'depozit@alfaelectronics.ro', '407035'),
    ('CONSTRUCȚII MUREȘ SRL', 'Santier Selimbar', 'SB', 'Sibiu', 'Selimbar', 'Str. Mihai Viteazu', '8',
     'Str. Mihai Viteazu nr. 8, Selimbar', '0744600700', 'santier.sibiu@constructiimures.ro', '557260'),
    ('BETA OFFICE SOLUTIONS SRL', 'Sucursala Oradea', 'BH', 'Bihor', 'Oradea', 'Str. Republicii', '41',
     'Str. Republicii nr. 41, Oradea', '0259412090', 'oradea@betaoffice.ro', '410167'),
    ('CLINICA DENTARA ZAMBET SRL', 'Cabinet Copou', 'IS', 'Iasi', 'Iasi', 'Bd. Carol I', '27',
     'Bd. Carol I nr. 27, Iasi', '0232240361', null, '700506');

-- Forty documents, spread over the last 60 days; two in three are service sheets.
create temporary table demo_partener as
select row_number() over (order by partener) - 1 as nr, partener, da_nu_persoana_juridica,
       (select min(ppl.partener_punct_lucru)
        from partener_punct_lucru ppl
        where ppl.partener = partener.partener) as punct_lucru
from partener;

create temporary table demo_emitent as
select row_number() over (order by emitent) - 1 as nr, emitent
from emitent;

create temporary table demo_doc as
select i,
       current_date - ((i * 7 + :seed * 5) % 60) as data_doc,
       case when i % 3 = 0 then 'FactCI' else 'RepServ' end as tip_doc,
       case when i % 3 = 0 then :'serie' || ' ' || (4510 + i) else (1200 + 50 * :seed + i)::text end as nr_doc,
       p.partener,
       case when p.punct_lucru is not null and i % 2 = 1 then p.punct_lucru end as partener_punct_lucru,
       e.emitent
from generate_series(0, 39) as i
join demo_partener p on p.nr = (i * 5 + :seed) % (select count(*) from demo_partener)
join demo_emitent e on e.nr = i % (select count(*) from demo_emitent);

insert into doc (data_doc, tip_doc, nr_doc, partener, partener_punct_lucru, data_anulare, transport_nr, data_livrare,
                 emitent, magazie_sursa, magazie_dest, val_mon)
select data_doc, tip_doc, nr_doc, partener, partener_punct_lucru,
       case when i = 17 then data_doc + time '16:40' end,
       case when tip_doc = 'FactCI' and i % 2 = 0 then 'CJ 12 TSN' end,
       case when tip_doc = 'FactCI' then data_doc + 2 end,
       emitent,
       case when tip_doc = 'FactCI' then 'DEP' else 'SRV' end,
       case when tip_doc = 'RepServ' then 'SRV' end,
       round(((i * 137) % 2400 + 90)::numeric, 2)::double precision
from demo_doc;

-- Every fifth document ships from an address typed on the document instead of the partner's.
insert into doc_adr_livrare (data_doc, tip_doc, nr_doc, cod_iso_judet, judet, localitate, strada, nr_strada, adresa,
                             cod_postal, persoana_contact, persoana_contact_telefon)
select d.data_doc, d.tip_doc, d.nr_doc, a.cod_iso_judet, a.judet, a.localitate, a.strada, a.nr_strada,
       a.strada || ' nr. ' || a.nr_strada || ', ' || a.localitate, a.cod_postal, a.persoana, a.telefon
from demo_doc d
join (values
    (0, 'CJ', 'Cluj', 'Floresti', 'Str. Eroilor', '120', '407280', 'Vlad Pop', '0740998877'),
    (1, 'IF', 'Ilfov', 'Otopeni', 'Str. Zorilor', '7', '075100', 'Mirela Dinu', '0731222333'),
    (2, 'BV', 'Brasov', 'Brasov', 'Str. Lunga', '201', '500058', 'Catalin Enache', '0755111222'),
    (3, 'IS', 'Iasi', 'Iasi', 'Str. Pacurari', '88', '700511', 'Oana Rusu', '0766333444'))
    as a (nr, cod_iso_judet, judet, localitate, strada, nr_strada, cod_postal, persoana, telefon)
    on a.nr = (d.i / 5) % 4
where d.i % 5 = 2;

-- Service sheets: the device brought in, then labour and parts. Some hold only a diagnosis, which has no weight.
insert into doc_poz (data_doc, tip_doc, nr_doc, scv, articol, cant, inf_aq, data_doc_initial, nr_doc_initial,
                     activitate, detaliu_text, cine_confirma, detaliu_articol, um)
select d.data_doc, d.tip_doc, d.nr_doc, 1,
       case when d.i % 7 = 3 then 'Diagnoza'
            else (array['Laptop Lenovo IdeaPad 5 15ALC05', 'Imprimanta HP LaserJet M209dw', 'Monitor Dell P2422H 24"',
                        'Telefon Samsung Galaxy A54', 'Router TP-Link Archer AX55', 'UPS APC Back-UPS 700VA',
                        'Masina de spalat Arctic APL71222XLW3'])[1 + (d.i + :seed) % 7]
       end,
       1,
       (array['Nu porneste', 'Ecran cu dungi', 'Se incalzeste excesiv', 'Nu se incarca', 'Zgomot la functionare',
              'Blocaj hartie', 'Pierde conexiunea Wi-Fi'])[1 + d.i % 7],
       d.data_doc - (180 + d.i * 11),
       'F' || (80231 + d.i * 13),
       case when d.data_doc < current_date - 30 then 'Predat client'
            when d.data_doc < current_date - 14 then 'Reparat'
            else (array['Receptionat', 'In diagnoza', 'Asteapta piese'])[1 + d.i % 3]
       end,
       'Produs in garantie, ridicare prin curier de la client.',
       (array['Ioana Muresan', 'Cristian Marin', 'Paul Suciu'])[1 + d.i % 3],
       'SN ' || upper(substr(md5(d.nr_doc), 1, 10)),
       'buc'
from demo_doc d
where d.tip_doc = 'RepServ'
union all
select d.data_doc, d.tip_doc, d.nr_doc, 2, 'Manopera reparatie', 1.5, null, null, null, null,
       'Inlocuire componenta defecta si testare.', null, null, 'ora'
from demo_doc d
where d.tip_doc = 'RepServ' and d.i % 4 >= 1 and d.i % 7 <> 3
union all
select d.data_doc, d.tip_doc, d.nr_doc, 3,
       case when d.i % 2 = 0 then 'Acumulator laptop 45Wh' else 'Cablu alimentare 1.5m' end,
       1, null, null, null, null, null, null, null, 'buc'
from demo_doc d
where d.tip_doc = 'RepServ' and d.i % 4 >= 2 and d.i % 7 <> 3;

-- Invoices: one to three product lines; one of them also returns a piece (negative quantity).
insert into doc_poz (data_doc, tip_doc, nr_doc, scv, articol, cant, um)
select d.data_doc, d.tip_doc, d.nr_doc, line.scv,
       (array['Toner HP 135A', 'Router TP-Link Archer AX55', 'Monitor Dell P2422H 24"', 'UPS APC Back-UPS 700VA',
              'Cablu alimentare 1.5m', 'Transport'])[1 + (d.i + line.scv * 2 + :seed) % 6],
       case when d.i = 9 and line.scv = 2 then -1 else 1 + (d.i + line.scv) % 4 end,
       'buc'
from demo_doc d
cross join lateral generate_series(1, 1 + d.i % 3) as line (scv)
where d.tip_doc = 'FactCI';

-- Shipments already booked for a few older documents, in every state; one document has two.
create temporary table demo_awb as
select row_number() over (order by data_doc, tip_doc, nr_doc) as k, data_doc, tip_doc, nr_doc, emitent
from demo_doc
where data_doc <= current_date - 6 and i % 6 = 0;

insert into awb_terti_fan (data_awb, nr_awb, json_awb, data_ins_awb, emitent_awb, id_order, json_order, data_ins_order,
                           emitent_order, json_api_version, data_doc, tip_doc, nr_doc, status_awb, status_order,
                           data_finalizare_awb, data_finalizare_order)
select a.data_doc + s.zile,
       (7000170290000 + :seed * 1000 + a.k * 10 + s.nr)::text,
       json_build_object('clientId', 7032158, 'shipments', json_build_array(json_build_object(
           'info', json_build_object('service', 'Standard', 'packages', json_build_object('parcel', 1, 'envelope', 0),
                                     'weight', 2.4, 'payment', 'recipient', 'content', 'Produs service',
                                     'dimensions', json_build_object('length', 40, 'height', 20, 'width', 30)),
           'sender', json_build_object('name', p.partener, 'phone', p.telefon,
                                       'address', json_build_object('county', p.judet, 'locality', p.localitate,
                                                                    'street', p.strada, 'streetNo', p.nr_strada)),
           'recipient', json_build_object('name', (select eu from eu limit 1)))))::text,
       (a.data_doc + s.zile) + time '10:15' + (s.nr - 1) * interval '2 hours',
       a.emitent,
       case when s.stare = 'comanda anulata' then null else (18601900 + :seed * 100 + a.k * 2 + s.nr)::text end,
       json_build_object('clientId', 7032158, 'info', json_build_object(
           'awb', (7000170290000 + :seed * 1000 + a.k * 10 + s.nr)::text,
           'pickupDate', to_char(a.data_doc + s.zile + 1, 'YYYY-MM-DD'),
           'pickupHours', json_build_object('first', '10:00', 'second', '14:00')))::text,
       (a.data_doc + s.zile) + time '10:16' + (s.nr - 1) * interval '2 hours',
       a.emitent,
       'v 2.0', a.data_doc, a.tip_doc, a.nr_doc,
       case s.stare when 'livrat' then 'Livrat'
                    when 'in tranzit' then 'Expeditie in tranzit spre depozitul de destinatie'
                    else 'AWB-ul a fost inregistrat de catre clientul expeditor' end,
       case s.stare when 'livrat' then 'Ridicata'
                    when 'in tranzit' then 'Ridicata'
                    when 'comanda anulata' then 'Anulata'
                    else 'In asteptare' end,
       case when s.stare = 'livrat' then (a.data_doc + s.zile + 2) + time '13:42' end,
       case when s.stare in ('livrat', 'in tranzit') then (a.data_doc + s.zile + 1) + time '11:05' end
from demo_awb a
join partener p on p.partener = (select d.partener from doc d
                                 where (d.data_doc, d.tip_doc, d.nr_doc) = (a.data_doc, a.tip_doc, a.nr_doc))
join lateral (values
    (1, 1, case a.k % 4 when 1 then 'livrat' when 2 then 'in tranzit' when 3 then 'comanda anulata'
                        else 'inregistrat' end),
    (2, 3, 'inregistrat')) as s (nr, zile, stare)
    on s.nr = 1 or a.k = 2;

-- One open shipment for each kind of follow-up, on documents that have none yet. The recipient's name tells the
-- courier simulator which course to walk (a return, an AWB never shipped, an incomplete address, an AWB that never
-- moves, a pickup not made, a pickup order left waiting); two status refreshes bring each to its state.
create temporary table demo_urmarire as
select row_number() over (order by d.i) as n, d.data_doc, d.tip_doc, d.nr_doc, d.emitent, d.partener
from demo_doc d
where d.i % 6 <> 0 and d.i <> 17 and d.data_doc between current_date - 45 and current_date - 12
  and d.partener not in ('IONESCU MARIA', 'ȘTEFĂNESCU ANDREI')
order by d.i
limit 6;

insert into awb_terti_fan (data_awb, nr_awb, json_awb, data_ins_awb, emitent_awb, id_order, json_order, data_ins_order,
                           emitent_order, json_api_version, data_doc, tip_doc, nr_doc, status_awb, status_order,
                           data_finalizare_awb, data_finalizare_order)
select u.data_doc + 1,
       (7000170298000 + :seed * 100 + u.n)::text,
       json_build_object('clientId', 7032158, 'shipments', json_build_array(json_build_object(
           'info', json_build_object('service', 'Standard', 'packages', json_build_object('parcel', 1, 'envelope', 0),
                                     'weight', 2.4, 'payment', 'recipient', 'content', 'Produs service',
                                     'dimensions', json_build_object('length', 40, 'height', 20, 'width', 30)),
           'sender', json_build_object('name', p.partener, 'phone', p.telefon,
                                       'address', json_build_object('county', p.judet, 'locality', p.localitate,
                                                                    'street', p.strada, 'streetNo', p.nr_strada)),
           'recipient', json_build_object('name', (select eu from eu limit 1) || ' ' || k.marker))))::text,
       (u.data_doc + 1) + time '09:30',
       u.emitent,
       (18609000 + :seed * 100 + u.n)::text,
       json_build_object('clientId', 7032158, 'info', json_build_object(
           'awb', (7000170298000 + :seed * 100 + u.n)::text,
           'pickupDate', to_char(u.data_doc + 2, 'YYYY-MM-DD'),
           'pickupHours', json_build_object('first', '10:00', 'second', '14:00')))::text,
       (u.data_doc + 1) + time '09:31',
       u.emitent,
       'v 2.0', u.data_doc, u.tip_doc, u.nr_doc,
       k.status_awb,
       case when k.order_done then 'Ridicata' else 'In asteptare' end,
       null,
       case when k.order_done then (u.data_doc + 2) + time '11:05' end
from demo_urmarire u
join partener p on p.partener = u.partener
join (values
    (1, 'NERIDICAT', 'AWB-ul a fost inregistrat de catre clientul expeditor', false),
    (2, 'COMANDA IN ASTEPTARE', 'AWB-ul a fost inregistrat de catre clientul expeditor', false),
    (3, 'RETUR', 'Expeditie in livrare', true),
    (4, 'NEEXPEDIAT', 'AWB-ul a fost inregistrat de catre clientul expeditor', true),
    (5, 'ADRESA INCOMPLETA', 'Expeditie in livrare', true),
    (6, 'FARA MISCARE', 'AWB-ul a fost inregistrat de catre clientul expeditor', true))
    as k (n, marker, status_awb, order_done) on k.n = u.n;
