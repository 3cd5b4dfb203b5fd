-- Fills an empty business database (erp/business.sql loaded) at the scale of a busy firm: 300,000 documents over
-- three years ending today, 1,500,000 positions, 60,000 shipments in awb_terti_fan. Set-based and deterministic:
-- every "random" choice is a hash of the row number, so two runs on the same day give the same data.
--
-- Shipments: all finalised except 1,000 of the last 100 days (the ones the status refresh walks; listed in
-- bench_refresh_set so that the benchmark can point them at the courier simulator's numbers) and about 1,000 older
-- ones that were never picked up.

\set ON_ERROR_STOP 1
set client_min_messages = warning;

-- h(i, salt): a stable pseudo-random integer in [0, 2^31).
create function pg_temp.h(i bigint, salt int) returns bigint
    language sql immutable
    as $$ select abs(hashint8(i * 7919 + salt)::bigint) $$;

-- u(i, salt): the same as a fraction in [0, 1).
create function pg_temp.u(i bigint, salt int) returns double precision
    language sql immutable
    as $$ select pg_temp.h(i, salt) / 2147483648.0 $$;

create table bench_meta (
    generator_hash text not null,
    anchor         date not null,
    generated_at   timestamp not null default clock_timestamp()
);

-- Bulk loading is faster without the keys of the two big tables; they come back at the end exactly as the schema
-- defines them.
create temporary table saved_ddl (pass int, ddl text);
insert into saved_ddl
select case contype when 'f' then 2 else 1 end,
       format('alter table %s add constraint %I %s', conrelid::regclass, conname, pg_get_constraintdef(oid))
from pg_constraint
where contype in ('p', 'u', 'f') and (conrelid in ('doc'::regclass, 'doc_poz'::regclass) or confrelid = 'doc'::regclass);
insert into saved_ddl
select 1, pg_get_indexdef(i.indexrelid)
from pg_index i
where i.indrelid in ('doc'::regclass, 'doc_poz'::regclass)
  and not exists (select 1 from pg_constraint c where c.conindid = i.indexrelid);
do $$
declare
    r record;
begin
    for r in select conrelid::regclass as t, conname from pg_constraint
             where contype = 'f' and (conrelid in ('doc'::regclass, 'doc_poz'::regclass) or confrelid = 'doc'::regclass)
    loop
        execute format('alter table %s drop constraint %I', r.t, r.conname);
    end loop;
    for r in select conrelid::regclass as t, conname from pg_constraint
             where contype in ('p', 'u') and conrelid in ('doc'::regclass, 'doc_poz'::regclass)
    loop
        execute format('alter table %s drop constraint %I', r.t, r.conname);
    end loop;
    for r in select indexrelid::regclass as i from pg_index where indrelid in ('doc'::regclass, 'doc_poz'::regclass)
    loop
        execute format('drop index %s', r.i);
    end loop;
end
$$;

create temporary table city (k int primary key, judet text, cod_judet text, localitate text, cod_postal text);
insert into city
select row_number() over () - 1, j, c, l, p
from (values ('Bucuresti', 'B', 'Bucuresti', '010011'), ('Cluj', 'CJ', 'Cluj-Napoca', '400001'),
             ('Timis', 'TM', 'Timisoara', '300001'), ('Iasi', 'IS', 'Iasi', '700001'),
             ('Constanta', 'CT', 'Constanta', '900001'), ('Brasov', 'BV', 'Brasov', '500001'),
             ('Prahova', 'PH', 'Ploiesti', '100001'), ('Dolj', 'DJ', 'Craiova', '200001'),
             ('Galati', 'GL', 'Galati', '800001'), ('Bihor', 'BH', 'Oradea', '410001'),
             ('Arad', 'AR', 'Arad', '310001'), ('Arges', 'AG', 'Pitesti', '110001'),
             ('Sibiu', 'SB', 'Sibiu', '550001'), ('Bacau', 'BC', 'Bacau', '600001'),
             ('Mures', 'MS', 'Targu Mures', '540001'), ('Maramures', 'MM', 'Baia Mare', '430001'),
             ('Buzau', 'BZ', 'Buzau', '120001'), ('Botosani', 'BT', 'Botosani', '710001'),
             ('Satu Mare', 'SM', 'Satu Mare', '440001'), ('Suceava', 'SV', 'Suceava', '720001'),
             ('Neamt', 'NT', 'Piatra Neamt', '610001'), ('Dambovita', 'DB', 'Targoviste', '130001'),
             ('Ilfov', 'IF', 'Voluntari', '077190'), ('Ilfov', 'IF', 'Otopeni', '075100'),
             ('Cluj', 'CJ', 'Dej', '405200'), ('Hunedoara', 'HD', 'Deva', '330001'),
             ('Alba', 'AB', 'Alba Iulia', '510001'), ('Valcea', 'VL', 'Ramnicu Valcea', '240001'),
             ('Olt', 'OT', 'Slatina', '230001'), ('Vrancea', 'VN', 'Focsani', '620001')) as t (j, c, l, p);

create temporary table word (list text, k int, w text);
insert into word
select 'prefix', ord - 1, w
from unnest(array['ALFA', 'BETA', 'DELTA', 'OMEGA', 'NOVA', 'AGRO', 'TEHNO', 'MEGA', 'EURO', 'PRIMA', 'CARPAT',
                  'DUNAREA', 'TRANS', 'INTER', 'GLOBAL', 'ROMTEC', 'SOFT', 'DIGI', 'ELECTRO', 'AUTO', 'MED', 'VEST',
                  'EST', 'NORD', 'SUD', 'CENTRAL', 'ATLAS', 'ORION', 'VEGA', 'LUMINA', 'SIGMA', 'TERRA', 'AQUA',
                  'SILVA', 'FORTE', 'RAPID', 'SMART', 'PRO', 'MAXI', 'UNIVERS']) with ordinality as t (w, ord)
union all
select 'domain', ord - 1, w
from unnest(array['SERVICE', 'COMPUTERS', 'DISTRIBUTION', 'CONSTRUCT', 'MEDICAL', 'TRADE', 'LOGISTIC', 'IMPEX',
                  'SOLUTIONS', 'ELECTRONICS', 'OFFICE', 'SYSTEMS', 'NETWORK', 'INDUSTRIES', 'COM', 'GRUP', 'PRINT',
                  'ENERGY', 'FARM', 'HOME']) with ordinality as t (w, ord)
union all
select 'form', ord - 1, w
from unnest(array['SRL', 'SA', 'SRL-D', 'SNC', 'SCS']) with ordinality as t (w, ord)
union all
select 'last', ord - 1, w
from unnest(array['POPESCU', 'IONESCU', 'POPA', 'RADU', 'DUMITRU', 'STAN', 'STOICA', 'GHEORGHE', 'MATEI', 'CIOBANU',
                  'RUSU', 'MUNTEANU', 'CONSTANTIN', 'MOLDOVAN', 'MARIN', 'LUPU', 'DINU', 'TUDOR', 'BARBU', 'NISTOR',
                  'FLOREA', 'NEAGU', 'ENACHE', 'SAVA', 'MIHAI', 'OPREA', 'TOMA', 'ANDREI', 'COJOCARU', 'ILIE',
                  'DRAGOMIR', 'VOICU', 'PAVEL', 'NICULAE', 'CRISTEA', 'ANGHEL', 'ZAHARIA', 'SURDU', 'BALAN', 'URSU',
                  'PETRESCU', 'GEORGESCU', 'NEACSU', 'SANDU', 'VASILE', 'BADEA', 'MITRAN', 'IORDACHE', 'COSTEA',
                  'PREDA']) with ordinality as t (w, ord)
union all
select 'first', ord - 1, w
from unnest(array['ION', 'MARIA', 'ANDREI', 'ELENA', 'MIHAI', 'IOANA', 'ALEXANDRU', 'ANA', 'GEORGE', 'CRISTINA',
                  'VASILE', 'MIHAELA', 'STEFAN', 'ANDREEA', 'DAN', 'GABRIELA', 'ADRIAN', 'RALUCA', 'FLORIN', 'DIANA',
                  'CATALIN', 'ALINA', 'MARIUS', 'OANA', 'BOGDAN', 'SIMONA', 'CRISTIAN', 'LAURA', 'VLAD', 'ROXANA',
                  'SORIN', 'CORINA', 'LUCIAN', 'DANIELA', 'RARES', 'IRINA', 'PAUL', 'CARMEN', 'OVIDIU', 'MONICA'])
    with ordinality as t (w, ord)
union all
select 'operator', ord - 1, w
from unnest(array['ana.pop', 'mihai.stan', 'ioana.radu', 'vlad.marin', 'elena.toma', 'dan.lupu', 'irina.sava',
                  'paul.dinu', 'laura.ilie', 'sorin.neagu', 'oana.voicu', 'florin.matei', 'diana.rusu',
                  'bogdan.barbu', 'raluca.pavel', 'adrian.oprea', 'simona.ursu', 'marius.sandu', 'carmen.badea',
                  'rares.preda', 'alina.costea', 'lucian.tudor', 'monica.enache', 'cristian.mitran'])
    with ordinality as t (w, ord)
union all
select 'category', ord - 1, w
from unnest(array['Laptop', 'Imprimanta', 'Monitor', 'Telefon', 'Router', 'UPS', 'Tableta', 'Multifunctionala',
                  'Sistem PC', 'Server', 'Switch', 'Videoproiector', 'Scanner', 'Casa de marcat', 'Cantar',
                  'Televizor', 'Aspirator', 'Masina de spalat', 'Frigider', 'Cuptor microunde']) with ordinality as t (w, ord)
union all
select 'brand', ord - 1, w
from unnest(array['Lenovo', 'HP', 'Dell', 'Samsung', 'Asus', 'Acer', 'Canon', 'Epson', 'Brother', 'LG', 'Philips',
                  'Xiaomi', 'TP-Link', 'APC', 'Arctic']) with ordinality as t (w, ord)
union all
select 'symptom', ord - 1, w
from unnest(array['Nu porneste', 'Se opreste singur', 'Ecran spart', 'Nu incarca', 'Zgomot puternic la pornire',
                  'Nu se conecteaza la retea', 'Blocaje frecvente', 'Display cu dungi', 'Nu trage hartia',
                  'Baterie umflata', 'Tastatura nu raspunde', 'Se incalzeste excesiv', 'Nu imprima culori',
                  'Eroare la actualizare', 'Lovit in transport']) with ordinality as t (w, ord)
union all
select 'stage', ord - 1, w
from unnest(array['Receptionat', 'Diagnoza', 'In reparatie', 'Asteptare piese', 'Finalizat', 'Predat client'])
    with ordinality as t (w, ord);
create index on word (list, k);
analyze word;
analyze city;

-- 6,000 partners: two in three are firms ("ALFA SERVICE SRL"), the rest persons ("POPESCU ION"); every name unique.
create temporary table partner_src as
select i - 1 as k,
       case when i % 3 = 0
           then (select w from word where list = 'last' and k = ((i / 3 - 1) % 50))
                || ' ' || (select w from word where list = 'first' and k = ((i / 3 - 1) / 50))
           else (select w from word where list = 'prefix' and k = ((i - 1 - i / 3) % 40))
                || ' ' || (select w from word where list = 'domain' and k = (((i - 1 - i / 3) / 40) % 20))
                || ' ' || (select w from word where list = 'form' and k = ((i - 1 - i / 3) / 800))
       end as partener,
       i % 3 <> 0 as juridic,
       pg_temp.h(i, 11) % 30 as city
from generate_series(1, 6000) as i;
alter table partner_src add primary key (k);
analyze partner_src;

insert into partener (partener, da_nu_persoana_juridica, mod_livrare_marfa_default, cod_fiscal, cod_iso_judet, judet,
                      localitate, strada, nr_strada, adresa, contacte_telefoane, telefon, email_adr, cod_postal)
select p.partener, p.juridic, case when pg_temp.h(p.k, 12) % 3 = 0 then 'Ridicare' else 'Curier' end,
       case when p.juridic then 'RO' || (1000000 + pg_temp.h(p.k, 13) % 40000000) end,
       c.cod_judet, c.judet, c.localitate, 'Str. ' || initcap(lower(w.w)), (1 + pg_temp.h(p.k, 14) % 180)::text,
       'Str. ' || initcap(lower(w.w)) || ' nr. ' || (1 + pg_temp.h(p.k, 14) % 180) || ', ' || c.localitate,
       initcap(lower(split_part(p.partener, ' ', 1))) || ' ' || (600000 + pg_temp.h(p.k, 15) % 100000),
       '07' || lpad((pg_temp.h(p.k, 16) % 100000000)::text, 8, '0'),
       lower(replace(split_part(p.partener, ' ', 1), '-', '')) || (p.k % 100) || '@example.ro', c.cod_postal
from partner_src p
join city c on c.k = p.city
join word w on w.list = 'last' and w.k = pg_temp.h(p.k, 17) % 50;

-- The first 1,500 firms have two working points each.
insert into partener_punct_lucru (partener, partener_punct_lucru, cod_iso_judet, judet, localitate, strada, nr_strada,
                                  adresa, telefon, email_adr, cod_postal)
select p.partener, pl.name, c.cod_judet, c.judet, c.localitate, 'Str. Depozitelor', (1 + p.k % 60)::text,
       'Str. Depozitelor nr. ' || (1 + p.k % 60) || ', ' || c.localitate,
       '07' || lpad((pg_temp.h(p.k, 18 + pl.n) % 100000000)::text, 8, '0'), null, c.cod_postal
from partner_src p
cross join (values (1, 'Sediu secundar'), (2, 'Depozit')) as pl (n, name)
join city c on c.k = (p.city + pl.n * 7) % 30
where p.juridic and p.k < 2250;

-- 3,000 articles: category x brand x model.
create temporary table article_src as
select g.k, cat.w || ' ' || br.w || ' ' || chr(65 + (g.k / 300)) || (100 + g.k % 300 / 15 * 7) as articol, cat.k as cat
from generate_series(0, 2999) as g (k)
join word cat on cat.list = 'category' and cat.k = g.k % 20
join word br on br.list = 'brand' and br.k = (g.k / 20) % 15;
alter table article_src add primary key (k);
analyze article_src;
insert into articol (articol, um, greutate_bruta, greutate_neta)
select articol, 'buc', round((0.3 + (cat * 3.7) % 40 + (k % 7) * 0.25)::numeric, 2),
       round((0.2 + (cat * 3.1) % 35 + (k % 7) * 0.2)::numeric, 2)
from article_src;
insert into articol (articol, um, greutate_bruta) values ('Manopera reparatie', 'ora', null), ('Diagnoza', 'buc', null),
                                                         ('Transport', 'buc', null);

-- 300,000 documents, evenly over the 1,096 days that end today. Service sheets and customer invoices make
-- 95% of them, the rest are delivery notes (not listed by the program).
create temporary table doc_src as
select t.*,
       case t.tip_doc when 'RepServ' then 'RS' when 'FactCI' then 'TSN' else 'AV' end
           || lpad(row_number() over (partition by t.tip_doc order by t.i)::text, 7, '0') as nr_doc
from (select i,
             current_date - 1095 + ((i - 1) * 1096 / 300000)::int as data_doc,
             case when pg_temp.h(i, 1) % 100 < 46 then 'RepServ' when pg_temp.h(i, 1) % 100 < 95 then 'FactCI'
                  else 'AvizCl' end as tip_doc,
             -- Skewed: a few partners bring most documents.
             floor(6000 * pg_temp.u(i, 2) * pg_temp.u(i, 3))::int as partner,
             1 + pg_temp.h(i, 4) % 9 as positions
      from generate_series(1, 300000) as i) t;
create unique index on doc_src (i);
analyze doc_src;

insert into doc (data_doc, tip_doc, nr_doc, partener, partener_punct_lucru, data_anulare, transport_nr, data_livrare,
                 emitent, magazie_sursa, magazie_dest, val_mon)
select d.data_doc, d.tip_doc, d.nr_doc, p.partener,
       case when p.juridic and p.k < 2250 and pg_temp.h(d.i, 5) % 10 < 4
           then case when pg_temp.h(d.i, 5) % 2 = 0 then 'Sediu secundar' else 'Depozit' end end,
       case when pg_temp.h(d.i, 6) % 100 < 2 then d.data_doc + time '10:00' + (pg_temp.h(d.i, 6) % 480) * interval '1 minute' end,
       case when d.tip_doc = 'FactCI' and pg_temp.h(d.i, 7) % 100 < 35
           then 'B ' || (10 + pg_temp.h(d.i, 7) % 90) || ' ' || chr(65 + (pg_temp.h(d.i, 8) % 26)::int)
                || chr(65 + (pg_temp.h(d.i, 9) % 26)::int) || chr(65 + (pg_temp.h(d.i, 10) % 26)::int) end,
       case when d.tip_doc <> 'RepServ' then d.data_doc + (pg_temp.h(d.i, 7) % 4)::int end,
       o.w, 'M' || (1 + pg_temp.h(d.i, 8) % 5), case when d.tip_doc = 'RepServ' then 'SERV' end,
       round((pg_temp.h(d.i, 9) % 2500000 / 100.0)::numeric, 2)
from doc_src d
join partner_src p on p.k = d.partner
join word o on o.list = 'operator' and o.k = pg_temp.h(d.i, 10) % 24;

-- 1,500,000 positions (one to nine per document).
insert into doc_poz (data_doc, tip_doc, nr_doc, scv, articol, cant, inf_aq, data_doc_initial, nr_doc_initial, activitate,
                     detaliu_text, cine_confirma, detaliu_articol, awb, um)
select d.data_doc, d.tip_doc, d.nr_doc, s.scv, a.articol,
       case when d.tip_doc = 'RepServ' then 1 else 1 + pg_temp.h(d.i * 16 + s.scv, 20) % 5 end,
       case when d.tip_doc = 'RepServ' then sy.w end,
       case when d.tip_doc = 'RepServ' then d.data_doc - (30 + pg_temp.h(d.i * 16 + s.scv, 21) % 700)::int end,
       case when d.tip_doc = 'RepServ' then 'F' || (100000 + pg_temp.h(d.i * 16 + s.scv, 22) % 900000) end,
       case when d.tip_doc = 'RepServ' then st.w end,
       case when d.tip_doc = 'RepServ' and pg_temp.h(d.i * 16 + s.scv, 23) % 2 = 0
           then 'Clientul declara: ' || lower(sy.w) || '. Verificat alimentarea, placa de baza si conectorii; '
                || 'se inlocuieste componenta defecta si se testeaza 24 de ore.' end,
       case when d.tip_doc = 'RepServ' then o.w end,
       'SN' || upper(substr(md5((d.i * 16 + s.scv)::text), 1, 12)),
       case when d.tip_doc = 'RepServ' and pg_temp.h(d.i * 16 + s.scv, 24) % 10 = 0
           then (2000000000000 + pg_temp.h(d.i * 16 + s.scv, 25) % 999999999)::text end,
       'buc'
from doc_src d
cross join lateral generate_series(1, d.positions) as s (scv)
join article_src a on a.k = pg_temp.h(d.i * 16 + s.scv, 26) % 3000
join word sy on sy.list = 'symptom' and sy.k = pg_temp.h(d.i * 16 + s.scv, 27) % 15
join word st on st.list = 'stage' and st.k = pg_temp.h(d.i * 16 + s.scv, 28) % 6
join word o on o.list = 'operator' and o.k = pg_temp.h(d.i * 16 + s.scv, 29) % 24;

-- 60,000 shipments: 57,000 documents of the two listed types, 3,000 of them with a second, later shipment.
create temporary table awb_src as
with ranked as (
    select d.*, row_number() over (order by pg_temp.h(d.i, 30), d.i) as r
    from doc_src d
    where d.tip_doc in ('RepServ', 'FactCI')
), picked as (
    select r.i, r.data_doc, r.tip_doc, r.nr_doc, r.partner, s.n,
           least(r.data_doc + (pg_temp.h(r.i, 31) % 3)::int + s.n - 1, current_date) as data_awb
    from ranked r
    cross join lateral generate_series(1, case when r.r <= 3000 then 2 else 1 end) as s (n)
    where r.r <= 57000
)
select p.*, row_number() over (order by p.data_awb, p.i, p.n) as rn, 'final'::text as state
from picked p;
create unique index on awb_src (rn);
analyze awb_src;

-- Open: 1,000 of the last 100 days (the newest first, then by hash) and about 1,000 older than 110 days.
update awb_src a set state = 'open'
from (select rn from awb_src
      where data_awb >= current_date - 99
      order by data_awb >= current_date - 3 desc, pg_temp.h(rn, 32)
      limit 1000) o
where o.rn = a.rn;
update awb_src set state = 'stale' where data_awb < current_date - 110 and pg_temp.h(rn, 33) % 1000 < 20;

insert into awb_terti_fan (data_awb, nr_awb, json_awb, data_ins_awb, emitent_awb, id_order, json_order, data_ins_order,
                           emitent_order, json_api_version, data_doc, tip_doc, nr_doc, status_awb, status_order,
                           data_finalizare_awb, data_finalizare_order)
select a.data_awb, x.nr_awb,
       json_build_object(
           'clientId', '7032158',
           'shipments', json_build_array(json_build_object(
               'info', json_build_object(
                   'service', 'Standard', 'bank', '', 'bankAccount', '',
                   'packages', json_build_object('parcel', 1 + a.rn % 3, 'envelope', 0),
                   'weight', 1 + a.rn % 25, 'cod', '', 'declaredValue', 0, 'payment', 'destinatar', 'refund', '',
                   'returnPayment', '', 'observation', 'Ridicare de la client, document ' || a.nr_doc,
                   'content', 'Echipament ' || a.tip_doc || ' ' || a.nr_doc,
                   'dimensions', json_build_object('length', 40, 'height', 30, 'width', 20),
                   'costCenter', '', 'options', json_build_array(json_build_object('id', 'X')), 'uitCode', ''),
               'sender', json_build_object(
                   'name', p.partener, 'phone', p.telefon, 'contactPerson', p.contacte_telefoane,
                   'secondaryPhone', '', 'email', p.email_adr,
                   'address', json_build_object('county', p.judet, 'locality', p.localitate, 'street', p.strada,
                                                'streetNo', p.nr_strada, 'zipCode', p.cod_postal, 'building', '',
                                                'entrance', '', 'floor', '', 'apartment', '', 'pickupLocation', '')),
               'recipient', json_build_object(
                   'name', 'TEHNO SERVICE NORD SRL', 'phone', '0264590111', 'contactPerson', 'Receptie service',
                   'secondaryPhone', '', 'email', 'service@tehnonord.ro',
                   'address', json_build_object('county', 'Cluj', 'locality', 'Cluj-Napoca',
                                                'street', 'Calea Dorobantilor', 'streetNo', '98', 'zipCode', '400609',
                                                'building', '', 'entrance', '', 'floor', '', 'apartment', '',
                                                'pickupLocation', '')))))::text,
       x.ins, o.w,
       case when a.state = 'open' or pg_temp.h(a.rn, 34) % 100 >= 3 then (40000000 + a.rn)::text end,
       json_build_object(
           'info', json_build_object(
               'awbNumber', x.nr_awb, 'packages', json_build_object('parcel', 1 + a.rn % 3, 'envelope', 0),
               'weight', 1 + a.rn % 25, 'dimensions', json_build_object('length', 40, 'height', 30, 'width', 20),
               'orderType', 'Standard', 'pickupDate', to_char(a.data_awb + 1, 'YYYY-MM-DD'),
               'pickupHours', json_build_object('first', '09:00', 'second', '17:00'), 'observations', ''),
           'clientId', '7032158',
           'sender', json_build_object(
               'name', p.partener, 'phone', p.telefon, 'contactPerson', p.contacte_telefoane, 'secondaryPhone', '',
               'email', p.email_adr,
               'address', json_build_object('county', p.judet, 'locality', p.localitate, 'street', p.strada,
                                            'streetNo', p.nr_strada, 'zipCode', p.cod_postal, 'building', '',
                                            'entrance', '', 'floor', '', 'apartment', '', 'pickupLocation', '')))::text,
       x.ins + interval '2 seconds', o.w, 'v 2.0', a.data_doc, a.tip_doc, a.nr_doc,
       case a.state
           when 'open' then 'Expeditie sortata pe banda'
           when 'stale' then 'AWB-ul a fost inregistrat de catre clientul expeditor'
           else case when pg_temp.h(a.rn, 35) % 100 < 5 then 'Retur' else 'Livrat' end
       end,
       case a.state when 'final' then 'Ridicata' else 'In asteptare' end,
       case when a.state = 'final' then x.ins + (20 + pg_temp.h(a.rn, 36) % 80) * interval '1 hour' end,
       case when a.state = 'final' then x.ins + (3 + pg_temp.h(a.rn, 37) % 20) * interval '1 hour' end
from awb_src a
join partner_src p0 on p0.k = a.partner
join partener p on p.partener = p0.partener
join word o on o.list = 'operator' and o.k = pg_temp.h(a.rn, 38) % 24
cross join lateral (select '2' || lpad(a.rn::text, 12, '0') as nr_awb,
                           a.data_awb + time '08:00' + (pg_temp.h(a.rn, 39) % 36000) * interval '1 second' as ins) x;

-- The shipments that the status refresh benchmark walks, with what they looked like when generated; the benchmark
-- gives them the simulator's AWB numbers and order ids and puts them back into this state before every pass.
create table bench_refresh_set (
    slot          int primary key,
    nr_awb        text not null unique,
    data_awb      date not null,
    status_awb    text,
    status_order  text
);
insert into bench_refresh_set (slot, nr_awb, data_awb, status_awb, status_order)
select row_number() over (order by data_awb, nr_awb), nr_awb, data_awb, status_awb, status_order
from awb_terti_fan
where data_awb >= current_date - 99 and data_finalizare_awb is null;

do $$
declare
    r record;
begin
    for r in select ddl from saved_ddl order by pass
    loop
        execute r.ddl;
    end loop;
end
$$;

insert into bench_meta (generator_hash, anchor) values (:'generator_hash', current_date);
