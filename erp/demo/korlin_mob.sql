-- Demo company directory. The server address is rewritten by scripts/demo to point at its own cluster.
-- Tehno Service Nord keeps operator passwords in plain text; Arvela Distribution keeps SHA-256 digests.

insert into m_firma (nume_firma, ip, port, db_name, activ, m_site, pw_hash_type) values
    ('Tehno Service Nord', '127.0.0.1', 5432, 'korlin1', true, false, null),
    ('Arvela Distribution', '127.0.0.1', 5432, 'arvela', true, true, 'HashSHA2');
