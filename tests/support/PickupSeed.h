/*
 * Seeds the business database with the reference rows the pickup tests read: three courier service
 * types, two partners, and documents for a partner. One partner is a legal person with one working
 * point and the other is a private person. addPickupDoc names its partner and optional working
 * point as plain text, so the rows it refers to are the ones seedPickupPartners writes. Both
 * functions write through the caller's connection.
 */
#pragma once

#include "db/PgConnection.h"
#include "pickup/PickupRecords.h"

#include <QString>
#include <QVariant>

// Courier service types and three partners: ALFA SRL (legal person, working point Depozit) and
// POPESCU ION (client fidel) (private person).
inline void seedPickupPartners(PgConnection& business)
{
    business.exec(QStringLiteral(
        "insert into fc_tip_serviciu(tip_serviciu) values ('Standard'), ('Cont Colector'), ('RedCode')"));
    // Only the legal person gets a working point below. The private person's contact field holds a
    // name and a phone number together.
    business.exec(QStringLiteral(
        "insert into partener(partener, da_nu_persoana_juridica, judet, localitate, strada, nr_strada, "
        "contacte_telefoane, telefon, email_adr, cod_postal) values "
        "('ALFA SRL', true, 'Cluj', 'Cluj-Napoca', 'Str. Memorandumului', '28', 'Ana Pop', '0264000000', "
        "'office@alfa.ro', '400114'), "
        "('POPESCU ION (client fidel)', false, 'Iasi', 'Iasi', 'Str. Lunga', '5', 'Popescu Ion 0745000000', "
        "'0745000000', 'ion@popescu.ro', '700001')"));
    // The working point is keyed by the partner's name, so it belongs to the first partner
    // inserted above.
    business.exec(QStringLiteral(
        "insert into partener_punct_lucru(partener, partener_punct_lucru, judet, localitate, strada, nr_strada, "
        "telefon, email_adr, cod_postal) values ('ALFA SRL', 'Depozit', 'Ilfov', 'Otopeni', "
        "'Calea Bucurestilor', '3', '0213000000', 'depozit@alfa.ro', '075100')"));
}

// A document of `partener` dated 2025-09-01.
inline void addPickupDoc(PgConnection& business, const char* tipDoc, const char* nrDoc, const char* partener,
                         const char* punctLucru = nullptr)
{
    // A null punctLucru is bound as an empty QVariant, so the column gets SQL NULL instead of an
    // empty string.
    business.exec(QStringLiteral("insert into doc(data_doc, tip_doc, nr_doc, partener, partener_punct_lucru) "
                                 "values ('2025-09-01', :t, :n, :p, :pl)"),
                  { { QStringLiteral("t"), QString::fromUtf8(tipDoc) },
                    { QStringLiteral("n"), QString::fromUtf8(nrDoc) },
                    { QStringLiteral("p"), QString::fromUtf8(partener) },
                    { QStringLiteral("pl"), punctLucru ? QVariant(QString::fromUtf8(punctLucru)) : QVariant() } });
}
