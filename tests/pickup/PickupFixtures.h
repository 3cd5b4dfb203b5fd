/*
 * Supplies two ready-made records for pickup tests: a shipment with both sender and recipient
 * sides filled, and a pickup order whose window crosses midnight. Each function builds a new value
 * by plain member assignment and returns it by value, so a caller can change its copy without
 * touching other tests.
 */
#pragma once

#include "pickup/PickupRecords.h"

#include <QString>

// A shipment that passes every input test, with texts that exercise escaping and case rules.
inline AwbTertiRecord validShipment()
{
    AwbTertiRecord r;
    r.tipServiciu = QStringLiteral("Standard");
    r.nrColete = 2;
    r.greutate = 2.5;
    r.cinePlateste = QStringLiteral("FIRMA TEST CONTRACT");
    // The embedded double quotes and the newline give a serializer characters that must be escaped
    // inside one field.
    r.obs = QStringLiteral("Sunati \"inainte\"\nla poarta");
    // A backslash and the Romanian letters ș and ț share this field, so one value covers both
    // escaping and non-ASCII text.
    r.continut = QStringLiteral("Piese de schimb \\ garantie, ștanțe");
    r.lungime = 30;
    r.inaltime = 20;
    r.latime = 10;
    r.numeExp = QStringLiteral("ALFA SRL Depozit");
    r.persoanaContactExp = QStringLiteral("Ana Pop");
    r.telefonExp = QStringLiteral("0722000111");
    r.emailExp = QStringLiteral("ana.pop@alfa.ro");
    r.judetExp = QStringLiteral("Cluj");
    r.localitateExp = QStringLiteral("Cluj-Napoca");
    r.stradaExp = QStringLiteral("Str. Memorandumului");
    r.nrStradaExp = QStringLiteral("28");
    r.blocExp = QStringLiteral("M2");
    r.codPostalExp = QStringLiteral("400114");
    r.numeDest = QStringLiteral("FIRMA TEST SRL");
    r.persoanaContactDest = QStringLiteral("Receptie");
    r.telefonDest = QStringLiteral("0211234567");
    r.emailDest = QStringLiteral("office@firmatest.ro");
    r.judetDest = QStringLiteral("Bucuresti");
    r.localitateDest = QStringLiteral("Bucuresti");
    r.stradaDest = QStringLiteral("Str. Fabricii");
    r.nrStradaDest = QStringLiteral("1");
    r.blocDest = QStringLiteral("B1");
    r.scaraDest = QStringLiteral("A");
    r.etajDest = QStringLiteral("2");
    r.apartamentDest = QStringLiteral("7");
    r.codPostalDest = QStringLiteral("060001");
    return r;
}

// The pickup asked for 23:30 to 01:30: the end is the next day, only the times of day are sent.
inline OrderRecord lateOrder()
{
    OrderRecord o;
    o.tipServiciu = QStringLiteral("Standard");
    o.pickup_date = QDate(2025, 9, 2);
    // The start keeps 41 seconds, so a check can see what happens to the seconds when the times go
    // out.
    o.pickupHourStart = QDateTime(QDate(2025, 9, 2), QTime(23, 30, 41));
    // The end is on the day after pickup_date and lies two hours after the start: 23:30:41 on 2
    // Sep plus 2 h is 01:30:41 on 3 Sep.
    o.pickupHourEnd = QDateTime(QDate(2025, 9, 3), QTime(1, 30, 41));
    o.obs = QStringLiteral("Poarta 2");
    return o;
}
