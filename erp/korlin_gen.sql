-- General reference database: the courier's own list of localities and their counties.

create table localitate_fan (
    localitate text,
    judet      text
);

create index localitate_fan_localitate_judet on localitate_fan (localitate, judet);
