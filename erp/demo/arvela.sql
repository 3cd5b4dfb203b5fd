-- Demo business database of Arvela Distribution (Chiajna, Ilfov), a distributor with its own service.
-- Operator passwords are SHA-256 digests in lower-case hex, as the company directory says for this firm.

insert into eu (eu, telefon, email_adr, adresa, localit, strada, nr_strada, cod_postal_adresa, eu_cui, eu_cif,
                reg_comert_jud, reg_comert_nr, reg_comert_data, cod_cci, data_incep_activitate, web_adr,
                eu_reprezentant_legal, cod_caen)
values ('ARVELA DISTRIBUTION SRL', '0213167040', 'logistica@arvela.ro', 'Sos. Bucuresti nr. 3, Chiajna', 'Chiajna',
        'Bucuresti', '3', '077040', '30415872', 'RO30415872', 'J23', '2291', date '2012-05-21', 'IF-1188',
        date '2012-05-21', 'www.arvela.ro', 'Lavinia Dragomir', '4651');

insert into localit (localit, judet, cod_iso_judet) values
    ('Chiajna', 'Ilfov', 'IF'),
    ('Otopeni', 'Ilfov', 'IF'),
    ('Bucuresti', 'Bucuresti', 'B');

insert into eu_punct_lucru (eu_punct_lucru, localit, strada, nr_strada, bloc, scara, etaj, apartament, cod_postal,
                            tip_punct_lucru, adresa_punct_lucru)
values ('Depozit Chiajna', 'Chiajna', 'Bucuresti', '3', 'Hala 2', 'B', null, null, '077040', 'Depozit',
        'Sos. Bucuresti nr. 3, Hala 2'),
       ('Showroom Otopeni', 'Otopeni', 'Calea Bucurestilor', '224', null, null, null, null, '075100', 'Magazin',
        'Calea Bucurestilor nr. 224');

insert into emitent (emitent, operator_parola, eu_punct_lucru, functie, tel_mobil, em_email_adr, rol_win)
select emitent, encode(sha256(convert_to(parola, 'UTF8')), 'hex'), punct, functie, tel, email, 'operator'
from (values
    ('andrei.georgescu', 'arvela2025', 'Depozit Chiajna', 'Logistica', '0722150150', 'andrei.georgescu@arvela.ro'),
    ('elena.stoica', 'elena2025', 'Showroom Otopeni', 'Vanzari', '0722260260', 'elena.stoica@arvela.ro'),
    ('cristian.marin', 'cristi2025', 'Depozit Chiajna', 'Service', '0722370370', 'cristian.marin@arvela.ro'),
    ('gabriela.nistor', 'gabi2025', 'Depozit Chiajna', 'Contabilitate', '0722480480', 'gabriela.nistor@arvela.ro'),
    ('stefan.popa', 'Brașov2025', 'Depozit Chiajna', 'Logistica', '0722590590', 'stefan.popa@arvela.ro'))
    as o (emitent, parola, punct, functie, tel, email);

insert into aplicatie_mob_emitent (aplicatie_mob, emitent, rol) values
    ('WColvarin', 'andrei.georgescu', 'AWB'),
    ('wcolvarin', 'elena.stoica', 'AWB FactCI'),
    ('wcolvarin', 'cristian.marin', 'AWB RepServ'),
    ('wcolvarin', 'stefan.popa', 'AWB');

insert into config_awb_terti_fan (user_name, user_pass, client_id_ocazional, client_id_contractual_asociat,
                                  user_name_contractual)
values ('clienttest', 'testing', '7032158', '7035520', 'ARVELA DISTRIBUTION CONTRACT');

insert into firma_servicii_web (firma, client_id, protocol_transmisie, adresa_ip, eu_punct_lucru, client_den,
                                user_name, user_pass)
values ('Fan Courier', '7035520', 'http', '127.0.0.1:8080', 'Depozit Chiajna', 'ARVELA DISTRIBUTION SRL',
        'clienttest', 'testing');
