-- Demo business database of Tehno Service Nord (Cluj-Napoca), an IT service and reseller.
-- Operator passwords are stored as typed: the company directory names no hash for this firm.

insert into eu (eu, telefon, email_adr, adresa, localit, strada, nr_strada, cod_postal_adresa, eu_cui, eu_cif,
                reg_comert_jud, reg_comert_nr, reg_comert_data, cod_cci, data_incep_activitate, web_adr,
                eu_reprezentant_legal, cod_caen, sector)
values ('TEHNO SERVICE NORD SRL', '0264450120', 'service@tehnonord.ro', 'Str. Fabricii de Zahar nr. 22, Cluj-Napoca',
        'Cluj-Napoca', 'Fabricii de Zahar', '22', '400632', '18293746', 'RO18293746', 'J12', '1875', date '2006-03-14',
        'CJ-0417', date '2006-03-14', 'www.tehnonord.ro', 'Bogdan Muresan', '9511', null);

insert into localit (localit, judet, cod_iso_judet) values
    ('Cluj-Napoca', 'Cluj', 'CJ'),
    ('Floresti', 'Cluj', 'CJ'),
    ('Dej', 'Cluj', 'CJ');

insert into eu_punct_lucru (eu_punct_lucru, localit, strada, nr_strada, bloc, scara, etaj, apartament, cod_postal,
                            tip_punct_lucru, adresa_punct_lucru)
values ('Service Cluj', 'Cluj-Napoca', 'Fabricii de Zahar', '22', null, null, null, null, '400632', 'Service',
        'Str. Fabricii de Zahar nr. 22'),
       ('Depozit Floresti', 'Floresti', 'Avram Iancu', '415', 'B2', null, 'P', null, '407280', 'Depozit',
        'Str. Avram Iancu nr. 415');

insert into emitent (emitent, operator_parola, eu_punct_lucru, functie, tel_mobil, em_email_adr, rol_win) values
    ('ana.pop', 'ana2025', 'Service Cluj', 'Receptie service', '0745112233', 'ana.pop@tehnonord.ro', 'operator'),
    ('mihai.rus', 'mihai2025', 'Service Cluj', 'Vanzari', '0745223344', 'mihai.rus@tehnonord.ro', 'operator'),
    ('ioana.muresan', 'ioana2025', 'Service Cluj', 'Tehnician', '0745334455', 'ioana.muresan@tehnonord.ro',
     'operator'),
    ('dan.ciobanu', 'dan2025', 'Depozit Floresti', 'Gestionar', '0745445566', 'dan.ciobanu@tehnonord.ro',
     'operator');

insert into aplicatie_mob_emitent (aplicatie_mob, emitent, rol) values
    ('wcolvarin', 'ana.pop', 'AWB'),
    ('wcolvarin', 'mihai.rus', 'AWB FactCI'),
    ('wcolvarin', 'ioana.muresan', 'AWB RepServ');

insert into config_awb_terti_fan (user_name, user_pass, client_id_ocazional, client_id_contractual_asociat,
                                  user_name_contractual)
values ('clienttest', 'testing', '7032158', '7032411', 'TEHNO SERVICE NORD CONTRACT');

insert into firma_servicii_web (firma, client_id, protocol_transmisie, adresa_ip, eu_punct_lucru, client_den,
                                user_name, user_pass)
values ('Fan Courier', '7032411', 'http', '127.0.0.1:8080', 'Service Cluj', 'TEHNO SERVICE NORD SRL',
        'clienttest', 'testing');
