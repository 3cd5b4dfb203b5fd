-- Company directory: one row per company, looked up by its exact name at login.
-- No key on nume_firma on purpose: the ERP allows duplicate names and the login takes the first row.

create table m_firma (
    nume_firma   varchar(200) not null,
    ip           text,
    port         integer,
    db_name      text,
    activ        boolean,
    m_site       boolean      not null default false,
    pw_hash_type varchar(23)
);

create index m_firma_nume_firma on m_firma (nume_firma);
