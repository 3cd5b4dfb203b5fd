-- A company's business database, reduced to the tables and the view that wColvarin reads and writes.
-- Not-null flags without a natural value get a neutral default, so that a fixture or an ERP import
-- that names only the columns it cares about still inserts.

create table emitent (
    emitent                      varchar(100) not null,
    operator_parola              varchar(256),
    eu_punct_lucru               varchar(50)  not null default '',
    emitent_corect               varchar(100),
    banca_eu_default             varchar(100),
    casa                         varchar(50),
    em_email_adr                 varchar(50),
    em_outgoing_email_server     varchar(50),
    em_outgoing_email_user       varchar(50),
    em_outgoing_email_psw        varchar(50),
    functie                      varchar(30),
    ci_nume                      varchar(30),
    tel_fix                      varchar(30),
    tel_mobil                    varchar(30),
    cont_banca_eu_default        varchar(28),
    com_int                      varchar(25),
    loc                          varchar(25),
    ci_nr                        varchar(25),
    ci_elib                      varchar(25),
    cnp                          varchar(25),
    transport_mijloc             varchar(25),
    transport_nr                 varchar(25),
    rol_web                      varchar(25),
    rol_win                      varchar(25),
    web_theme                    varchar(25),
    nr_obiect                    varchar(20),
    lang                         varchar(15),
    cod_casier_pos               varchar(10),
    magazie_sursa_default        varchar(5),
    magazie_dest_default         varchar(5),
    moneda                       varchar(3),
    ci_serie                     varchar(3),
    este_emitent                 boolean      not null default true,
    este_operator                boolean      not null default true,
    este_comisionar              boolean      not null default false,
    este_sofer                   boolean      not null default false,
    da_nu_schimbare_pl           boolean      not null default false,
    da_nu_adaugare_partener      boolean      not null default false,
    da_nu_adaugare_articol       boolean      not null default false,
    da_nu_acces_la_politica_pret boolean      not null default false,
    da_nu_modif_data_listare     boolean      not null default false,
    da_nu_acces_limita_creditare boolean      not null default false,
    prez_of_stoc_fact_cl         boolean      not null default false,
    prez_of_stoc_av_exp          boolean      not null default false,
    prez_of_stoc_bte             boolean      not null default false,
    prez_of_stoc_bc              boolean      not null default false,
    pret_fact_cl_cu_tva          boolean      not null default false,
    da_nu_fact_pe_calc           boolean      not null default false,
    da_nu_modif_nr_fact_pe_calc  boolean      not null default false,
    da_nu_fact_autocopy          boolean      not null default false,
    da_nu_aviz_autocopy          boolean      not null default false,
    da_nu_modif_data_livrare     boolean      not null default false,
    em_outgoing_email_secure     boolean      not null default false,
    em_outlook                   boolean      not null default false,
    discontinued                 boolean      not null default false,
    da_nu_generare_op            boolean      not null default false,
    da_nu_fact_ci_rosu           boolean,
    vede_pret_stoc               boolean,
    nr_zile_prezentare_doc       integer,
    em_outgoing_email_port       integer,
    proc_comisionar              double precision,
    data_ins                     date         not null default current_date,
    ci_data_elib                 date,
    data_export                  timestamp,
    data_import                  timestamp,
    constraint emitent_pkey primary key (emitent)
);

create table aplicatie_mob (
    aplicatie_mob varchar(100) not null,
    activ         boolean      not null default true,
    obs           text,
    constraint aplicatie_mob_pkey primary key (aplicatie_mob)
);

create table aplicatie_mob_emitent (
    aplicatie_mob varchar(100) not null,
    emitent       varchar(100) not null,
    rol           text,
    constraint aplicatie_mob_emitent_pkey primary key (aplicatie_mob, emitent)
);

-- The firm's own identity; the ERP keeps exactly one row.
create table eu (
    eu                              varchar(100),
    telefon                         varchar(50),
    email_adr                       varchar(50),
    jas_ip                          text,
    adresa                          varchar(100)     not null default '',
    trezoreria                      varchar(100),
    sup_eu_denumire                 varchar(100),
    eu_reprezentant_legal           varchar(100),
    capital_social                  varchar(100),
    reges_cod_forma_organizare      varchar(70),
    fax                             varchar(50),
    web_adr                         varchar(50),
    strada                          varchar(50),
    tip_administrare_soc            varchar(50),
    reges_cod_forma_juridica        varchar(48),
    localit                         varchar(30)      not null default '',
    eu_sediu                        varchar(30),
    formula_calcul_co               varchar(30),
    formula_calcul_avans_q          varchar(30),
    nr_autorizatie_alcool           varchar(30),
    reges_cod_tip_societate         varchar(30),
    trezoreria_cont                 varchar(28),
    reges_cod_act_id_pf             varchar(25),
    cod_cci                         varchar(20)      not null default '',
    tip_contabilitate               varchar(20)      not null default 'partida dubla',
    tip_societate                   varchar(20),
    nr_licenta_turism               varchar(20),
    mod_plata_tva                   varchar(20),
    reges_cod_tip_angajator         varchar(20),
    nr_insp_munca                   varchar(15),
    cnp_a                           varchar(13),
    sup_eu_cui                      varchar(13),
    eu_cui                          varchar(13),
    eu_cif                          varchar(13),
    gln                             varchar(13),
    nr_strada                       varchar(10),
    bloc                            varchar(10),
    reges_cod_forma_proprietate     varchar(8),
    reg_comert_nr                   varchar(7),
    reg_comert_nr_suc               varchar(7),
    cod_postal_adresa               varchar(6),
    cod_caen                        varchar(6),
    reg_comert_jud                  varchar(5),
    reg_comert_jud_suc              varchar(5),
    scara                           varchar(5),
    etaj                            varchar(5),
    apt                             varchar(5),
    metoda_stoc                     varchar(4)       not null default 'CMP',
    tara                            varchar(3)       not null default 'RO',
    atribut_fiscal                  varchar(3),
    casa_asig_sanatate              varchar(2),
    sector                          varchar(1),
    jas_ip_ext                      text,
    data_incep_activitate           date             not null default current_date,
    data_denominare                 date             not null default date '2005-07-01',
    reg_comert_data                 date,
    reg_comert_data_suc             date,
    data_gen_fact                   date,
    data_avans                      date,
    data_lichidare                  date,
    norma                           double precision not null default 8,
    nr_pers_hand_suta_ang           double precision,
    proc_avans_co                   double precision,
    proc_avans                      double precision,
    proc_diminuare_bugetari         double precision,
    proc_impozit_profit             double precision,
    proc_deductibilitate            double precision,
    val_limita_casa_lei             double precision,
    proc_penaliz_intirziere         double precision,
    cod_forma_proprietate           double precision,
    cod_forma_organizare            double precision,
    cod_tip_societate               double precision,
    cod_siruta                      double precision,
    formula_calcul_penalitati       integer,
    rotunjire_avans                 integer,
    rotunjire_lichidare             integer,
    da_nu_scadere_stoc_in_viitor    boolean          not null default false,
    da_nu_impozit_profit            boolean          not null default false,
    da_nu_nevoi_firma               boolean          not null default false,
    prez_of_stoc_fact_cl            boolean          not null default false,
    da_nu_postcalcul                boolean          not null default false,
    prez_of_stoc_av_exp             boolean          not null default false,
    prez_of_stoc_bte                boolean          not null default false,
    prez_of_stoc_bc                 boolean          not null default false,
    pret_fact_cl_cu_tva             boolean          not null default false,
    pret_nir_cu_tva                 boolean          not null default false,
    pret_cmd_client_cu_tva          boolean          not null default false,
    da_nu_tva_neexigibil            boolean          not null default false,
    da_nu_list_fact_pr_ctl          boolean          not null default false,
    da_nu_list_fact_neop_stoc       boolean          not null default false,
    da_nu_bon_pe_calc               boolean          not null default false,
    da_nu_cmd_pe_extrasb            boolean          not null default false,
    da_nu_fact_pe_calc              boolean          not null default false,
    da_nu_fact_autocopy             boolean          not null default false,
    da_nu_aviz_autocopy             boolean          not null default false,
    da_nu_nir_in_mag_dest           boolean          not null default false,
    da_nu_politica_pret_punct_lucru boolean          not null default false,
    da_nu_nota_c_fara_restrictie    boolean          not null default false,
    da_nu_mon_cont_tip_doc          boolean          not null default false,
    da_nu_balanta_pe_obiective      boolean          not null default false,
    da_nu_rezervare_stoc            boolean          not null default false,
    da_nu_contare_avz_c             boolean          not null default false,
    da_nu_contare_nirad             boolean          not null default false,
    da_nu_autoinchidere_cmd_client  boolean          not null default false,
    da_nu_autoinchidere_cmd_furn    boolean          not null default false,
    da_nu_institutie_publica        boolean          not null default false,
    da_nu_balanta_pe_subunitati     boolean          not null default false,
    da_nu_b_casa_stoc               boolean          not null default false,
    da_nu_b_casa_articol            boolean          not null default false,
    da_nu_salarii_in_postcalcul     boolean          not null default false,
    da_nu_turism_in_comision        boolean          not null default false,
    da_nu_confirmare_comanda        boolean          not null default false,
    da_nu_micro_intreprindere       boolean          not null default false,
    da_nu_tva_nededus_cont_separat  boolean          not null default false,
    da_nu_modif_ore_prez            boolean,
    da_nu_dimin_avans_cu_ret        boolean,
    da_nu_platitor_tva_in_vama      boolean
);

-- The courier account; the ERP keeps one row.
create table config_awb_terti_fan (
    user_name                     text not null,
    user_pass                     text not null,
    client_id_ocazional           text not null,
    client_id_contractual_asociat text not null,
    user_name_contractual         text not null
);

create table firma_servicii_web (
    firma               text        not null,
    client_id           text        not null,
    protocol_transmisie text,
    adresa_ip           text,
    eu_punct_lucru      varchar(50),
    client_den          text,
    user_name           text        not null default '',
    user_pass           text,
    id_eu               text,
    nume_eu             text,
    magazie             text,
    constraint firma_servicii_web_pkey primary key (firma, client_id)
);

create table localit (
    localit       varchar(30) not null,
    judet         varchar(15),
    cod_iso_judet varchar(2),
    tara          varchar(3)  not null default 'RO',
    constraint localit_pkey primary key (localit)
);

create table eu_punct_lucru (
    eu_punct_lucru                  varchar(50)      not null,
    localit                         varchar(30)      not null,
    strada                          varchar(50),
    nr_strada                       varchar(10),
    bloc                            varchar(10),
    scara                           varchar(5),
    etaj                            varchar(3),
    apartament                      varchar(5),
    cod_postal                      varchar(6),
    tip_punct_lucru                 varchar(15)      not null default 'Sediu',
    adresa_punct_lucru              varchar(50),
    da_nu_pret_pe_punct_lucru       boolean          not null default false,
    cod_fiscal_punct_lucru          varchar(15),
    ora_modificare_pret_punct_lucru interval,
    proc_discount_la_ora_modificare double precision,
    sector                          varchar(1),
    gln_pl                          varchar(13),
    banca_pl                        varchar(100),
    cont_banca_pl                   varchar(28),
    eu_punct_lucru_procesare        varchar(50),
    conts_decontari                 varchar(7),
    conta_decontari                 varchar(25),
    data_blocare_pontaj             timestamp,
    cine_blocheaza                  varchar(100),
    discontinued                    boolean          not null default false,
    constraint eu_punct_lucru_pkey primary key (eu_punct_lucru)
);

create table fc_tip_serviciu (
    tip_serviciu text not null,
    constraint fc_tip_serviciu_pkey primary key (tip_serviciu)
);

create table partener (
    partener                  varchar(100) not null,
    da_nu_persoana_juridica   boolean      not null default false,
    mod_livrare_marfa_default varchar(25),
    cod_fiscal                varchar(15),
    cod_iso_tara              varchar(2)   not null default 'RO',
    cod_iso_judet             varchar(2),
    judet                     varchar(15),
    localitate                varchar(30),
    strada                    varchar(50),
    nr_strada                 varchar(10),
    adresa                    varchar(100),
    contacte_telefoane        varchar(100),
    telefon                   varchar(50),
    email_adr                 varchar(100),
    cod_postal                varchar(6),
    discontinued              boolean      not null default false,
    constraint partener_pkey primary key (partener)
);

-- A partner's own working points (shops, warehouses, branches).
create table partener_punct_lucru (
    partener             varchar(100) not null,
    partener_punct_lucru varchar(50)  not null,
    cod_iso_tara         varchar(2)   not null default 'RO',
    cod_iso_judet        varchar(2),
    judet                varchar(15),
    localitate           varchar(30),
    strada               varchar(50),
    nr_strada            varchar(10),
    adresa               varchar(100),
    telefon              varchar(50),
    email_adr            varchar(50),
    cod_postal           varchar(6),
    constraint partener_punct_lucru_pkey primary key (partener, partener_punct_lucru),
    constraint partener_punct_lucru_partener_fkey foreign key (partener)
        references partener (partener) on update cascade on delete cascade
);

create table articol (
    articol        varchar(200) not null,
    um             varchar(5)   not null default 'buc',
    greutate_bruta double precision,
    greutate_neta  double precision,
    discontinued   boolean      not null default false,
    constraint articol_pkey primary key (articol)
);

create table doc (
    data_doc             date         not null,
    tip_doc              varchar(7)   not null,
    nr_doc               varchar(15)  not null,
    partener             varchar(100),
    partener_punct_lucru varchar(50),
    data_anulare         timestamp,
    transport_nr         varchar(25),
    data_livrare         date,
    emitent              varchar(100),
    magazie_sursa        varchar(5),
    magazie_dest         varchar(5),
    val_mon              double precision,
    constraint doc_pkey primary key (data_doc, tip_doc, nr_doc)
);

create table doc_poz (
    data_doc         date             not null,
    tip_doc          varchar(7)       not null,
    nr_doc           varchar(15)      not null,
    scv              integer          not null,
    articol          varchar(200)     not null,
    cant             double precision,
    inf_aq           varchar(100),
    data_doc_initial date,
    nr_doc_initial   varchar(15),
    activitate       varchar(50),
    detaliu_text     text,
    cine_confirma    varchar(100),
    detaliu_articol  varchar(100),
    awb              text,
    um               varchar(5)       not null default 'buc',
    constraint doc_poz_pkey primary key (data_doc, tip_doc, nr_doc, scv),
    constraint doc_poz_doc_fkey foreign key (data_doc, tip_doc, nr_doc)
        references doc (data_doc, tip_doc, nr_doc) on update cascade on delete cascade
);

-- A delivery address typed on the document itself; it wins over the partner's addresses.
create table doc_adr_livrare (
    data_doc                 date        not null,
    tip_doc                  varchar(7)  not null,
    nr_doc                   varchar(15) not null,
    cod_iso_tara             varchar(2)  not null default 'RO',
    cod_iso_judet            varchar(2),
    judet                    varchar(15),
    localitate               varchar(30),
    strada                   varchar(50),
    nr_strada                varchar(10),
    adresa                   varchar(100),
    cod_postal               varchar(6),
    persoana_contact         varchar(50),
    persoana_contact_telefon varchar(50),
    constraint doc_adr_livrare_pkey primary key (data_doc, tip_doc, nr_doc),
    constraint doc_adr_livrare_doc_fkey foreign key (data_doc, tip_doc, nr_doc)
        references doc (data_doc, tip_doc, nr_doc) on update cascade on delete cascade
);

-- One row per document. The address the document ships from is, in this order: its own delivery
-- address, the partner's working point named on the document, the partner's registered address.
create view view_doc_adr_livrare as
select doc.data_doc,
       doc.tip_doc::varchar(7)                            as tip_doc,
       doc.nr_doc::varchar(15)                            as nr_doc,
       doc.partener::varchar(100)                         as partener,
       doc.partener_punct_lucru::varchar(50)              as partener_punct_lucru,
       doc.val_mon,
       dal.cod_iso_tara::text                             as livrare_cod_iso_tara,
       dal.cod_iso_judet::text                            as livrare_cod_iso_judet,
       dal.localitate::text                               as livrare_localitate,
       dal.strada::text                                   as livrare_strada,
       dal.nr_strada::text                                as livrare_nr_strada,
       dal.adresa::text                                   as livrare_adresa,
       dal.cod_postal::text                               as livrare_cod_postal,
       dal.persoana_contact::text                         as livrare_persoana_contact,
       dal.persoana_contact_telefon::text                 as livrare_persoana_contact_telefon,
       dal.judet::varchar(15)                             as livrare_judet,
       p.cod_iso_tara::text                               as partener_cod_iso_tara,
       p.cod_iso_judet::text                              as partener_cod_iso_judet,
       p.judet::text                                      as partener_judet,
       p.localitate::text                                 as partener_localitate,
       p.strada::text                                     as partener_strada,
       p.nr_strada::text                                  as partener_nr_strada,
       p.adresa::text                                     as partener_adresa,
       p.contacte_telefoane::text                         as partener_contacte_telefoane,
       p.telefon::varchar(50)                             as partener_telefon,
       p.email_adr::varchar(100)                          as partener_email_adr,
       p.cod_postal::varchar(6)                           as partener_cod_postal,
       ppl.cod_iso_tara::text                             as pl_cod_iso_tara,
       ppl.cod_iso_judet::text                            as pl_cod_iso_judet,
       ppl.judet::text                                    as pl_judet,
       ppl.localitate::text                               as pl_localitate,
       ppl.strada::text                                   as pl_strada,
       ppl.nr_strada::text                                as pl_nr_strada,
       ppl.adresa::text                                   as pl_adresa,
       ppl.telefon::varchar(50)                           as pl_telefon,
       ppl.email_adr::varchar(50)                         as pl_email_adr,
       ppl.cod_postal::varchar(6)                         as pl_cod_postal,
       case
           when dal.nr_doc is not null then 'livrare'
           when ppl.partener_punct_lucru is not null then 'partenerPL'
           else 'partener'
       end::text                                          as adresa_dedusa,
       case
           when dal.nr_doc is not null then 'livrare'
           else 'partener'
       end::text                                          as adresa_dedusa_turism
from doc
left outer join doc_adr_livrare dal
    on dal.data_doc = doc.data_doc and dal.tip_doc = doc.tip_doc and dal.nr_doc = doc.nr_doc
left outer join partener p
    on p.partener = doc.partener
left outer join partener_punct_lucru ppl
    on ppl.partener = doc.partener and ppl.partener_punct_lucru = doc.partener_punct_lucru;

-- The AWBs booked through the courier, each with its pickup order. Rows are updated and deleted one at
-- a time by their AWB number, which the courier never hands out twice.
create table awb_terti_fan (
    data_awb              date      not null,
    nr_awb                text      not null,
    json_awb              text,
    -- clock_timestamp, not now(): two rows inserted in one transaction must still order by insertion,
    -- since a document's latest shipment is picked by this column.
    data_ins_awb          timestamp default clock_timestamp(),
    emitent_awb           text,
    id_order              text,
    json_order            text,
    data_ins_order        timestamp,
    emitent_order         text,
    json_api_version      text,
    data_doc              date,
    tip_doc               text,
    nr_doc                text,
    status_awb            text,
    status_order          text,
    data_finalizare_awb   timestamp,
    data_finalizare_order timestamp,
    constraint awb_terti_fan_pkey primary key (nr_awb)
);

-- Serves both the shipments of one document and the pick of each document's latest shipment; it carries the
-- listed columns so that pick reads the index, not the rows with their JSON texts.
create index awb_terti_fan_doc on awb_terti_fan (data_doc, tip_doc, nr_doc, data_ins_awb desc)
    include (nr_awb, id_order, status_awb, status_order, data_finalizare_awb, data_finalizare_order);

-- The status refresh walks only open shipments, by date.
create index awb_terti_fan_deschise on awb_terti_fan (data_awb, nr_awb) where data_finalizare_awb is null;

-- The follow-up list reads the shipments finished in the last days (the returns).
create index awb_terti_fan_finalizate on awb_terti_fan (data_finalizare_awb) where data_finalizare_awb is not null;

-- "Gaseste" finds a shipment by its pickup order, a document by its number in any case, and a document by a part
-- of its partner's name with the Romanian letters folded; the name's index must be on the very expression the
-- program compares (trigrams serve "like '%...%'").
create index awb_terti_fan_id_order on awb_terti_fan (id_order);
create index doc_nr_doc_lower on doc (lower(nr_doc));
create extension if not exists pg_trgm;
create index doc_partener_pliat on doc
    using gin ((translate(lower(partener), 'ăâîșşțţĂÂÎȘŞȚŢ', 'aaisssttaaissstt')) gin_trgm_ops);
