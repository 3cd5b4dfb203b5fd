/*
 * Writes fixture rows straight into the doc, doc_poz and awb_terti_fan tables through
 * PgConnection::exec with named parameters. A document row is keyed by date, type and number, and
 * position() and shipment() repeat that same key to attach their rows to it. Empty strings and
 * invalid date-times are bound as SQL nulls by the orNull overloads, so a caller leaves a column
 * unset simply by leaving the field default. march() writes each document before its positions and
 * shipments, building the fixed data set that the document window's tests search and filter.
 */
#pragma once

#include "db/PgConnection.h"

#include <QDateTime>

// Documents, positions and shipments for the document window's tests, written straight into the business database.
namespace seed {

// Only the date, type, number and partner vary. The workplace, issuer, source and destination
// warehouses and transport number are the same for every seeded document.
inline void document(PgConnection& db, const QDate& date, const QString& type, const QString& number,
                     const QString& partner)
{
    db.exec(QStringLiteral("insert into doc(data_doc, tip_doc, nr_doc, partener, partener_punct_lucru, emitent, "
                           "magazie_sursa, magazie_dest, transport_nr) values(:d, :t, :n, :p, 'SEDIU', 'ion', 'M1', "
                           "'M2', 'B-01-ABC')"),
            { { QStringLiteral("d"), date },
              { QStringLiteral("t"), type },
              { QStringLiteral("n"), number },
              { QStringLiteral("p"), partner } });
}

// An empty `symptom` is stored as a null inf_aq rather than an empty string, so tests can tell a
// position with no symptom apart. Activity and confirmer are fixed for every position.
inline void position(PgConnection& db, const QDate& date, const QString& type, const QString& number, int scv,
                     const QString& article, double quantity, const QString& symptom = {})
{
    db.exec(QStringLiteral("insert into doc_poz(data_doc, tip_doc, nr_doc, scv, articol, cant, inf_aq, activitate, "
                           "cine_confirma) values(:d, :t, :n, :s, :a, :c, :i, 'In lucru', 'Vasile')"),
            { { QStringLiteral("d"), date },
              { QStringLiteral("t"), type },
              { QStringLiteral("n"), number },
              { QStringLiteral("s"), scv },
              { QStringLiteral("a"), article },
              { QStringLiteral("c"), quantity },
              { QStringLiteral("i"), symptom.isEmpty() ? QVariant() : QVariant(symptom) } });
}

// Fields are in the order march() fills them with brace initialisation. Reordering them would
// silently swap values between columns of the same type.
struct Shipment
{
    QString nrAwb;
    QDateTime inserted;
    QString idOrder;
    QString statusAwb;
    QString statusOrder;
    QDateTime awbCompleted;
    QDateTime orderCompleted;
    QString jsonAwb;
};

// Binds an empty text as SQL null.
inline QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Binds an invalid date-time, such as a default-constructed one, as SQL null.
inline QVariant orNull(const QDateTime& moment)
{
    return moment.isValid() ? QVariant(moment) : QVariant();
}

// data_awb is not passed separately but cast from `inserted` with :ins::date, so the AWB date is
// always the day of insertion. An insertion at 09:30:15 on a given day gives data_awb that same
// day. `inserted` is bound as it is, not through orNull.
inline void shipment(PgConnection& db, const QDate& date, const QString& type, const QString& number, const Shipment& s)
{
    db.exec(
        QStringLiteral("insert into awb_terti_fan(data_awb, nr_awb, json_awb, data_ins_awb, emitent_awb, id_order, "
                       "status_awb, status_order, data_finalizare_awb, data_finalizare_order, data_doc, tip_doc, "
                       "nr_doc) values(:ins::date, :awb, :json, :ins, 'ion', :ord, :sa, :so, :fa, :fo, :d, :t, :n)"),
        { { QStringLiteral("ins"), s.inserted },
          { QStringLiteral("awb"), s.nrAwb },
          { QStringLiteral("json"), orNull(s.jsonAwb) },
          { QStringLiteral("ord"), orNull(s.idOrder) },
          { QStringLiteral("sa"), orNull(s.statusAwb) },
          { QStringLiteral("so"), orNull(s.statusOrder) },
          { QStringLiteral("fa"), orNull(s.awbCompleted) },
          { QStringLiteral("fo"), orNull(s.orderCompleted) },
          { QStringLiteral("d"), date },
          { QStringLiteral("t"), type },
          { QStringLiteral("n"), number } });
}

// Parses only the exact "yyyy-MM-dd HH:mm:ss" form. Any other text yields an invalid QDateTime,
// which becomes null wherever it passes through orNull.
inline QDateTime at(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// March 2025: RS1 (1st, three shipments, the latest inserted first), FC1 (5th, one shipment), AV1 (7th, a type
// no role lists), RS2 (10th, no shipment), FC2 (31st); RS0 on 28 February and FC3 on 1 April lie outside.
inline void march(PgConnection& db)
{
    // d0 and d32 fall just outside March on either side, so a search over the month must exclude
    // RS0 and FC3.
    const QDate d0(2025, 2, 28), d1(2025, 3, 1), d5(2025, 3, 5), d7(2025, 3, 7), d10(2025, 3, 10), d31(2025, 3, 31),
        d32(2025, 4, 1);
    const QString rs = QStringLiteral("RepServ"), fc = QStringLiteral("FactCI");
    document(db, d0, rs, QStringLiteral("RS0"), QStringLiteral("Omega Service SRL"));
    document(db, d1, rs, QStringLiteral("RS1"), QStringLiteral("Alfa Service SRL"));
    document(db, d5, fc, QStringLiteral("FC1"), QStringLiteral("Beta Comert SA"));
    document(db, d7, QStringLiteral("Aviz"), QStringLiteral("AV1"), QStringLiteral("Zeta Trans SRL"));
    document(db, d10, rs, QStringLiteral("RS2"), QStringLiteral("Gama Electro SRL"));
    document(db, d31, fc, QStringLiteral("FC2"), QStringLiteral("Delta Impex SRL"));
    document(db, d32, fc, QStringLiteral("FC3"), QStringLiteral("Sigma Retail SRL"));

    // RS1's position with scv 2 is inserted before the one with scv 1, so a listing ordered by scv
    // shows them in the reverse of insertion order.
    position(db, d1, rs, QStringLiteral("RS1"), 2, QStringLiteral("Laptop Dell Latitude"), 1,
             QStringLiteral("Nu porneste"));
    position(db, d1, rs, QStringLiteral("RS1"), 1, QStringLiteral("Incarcator 65W"), 2);
    position(db, d5, fc, QStringLiteral("FC1"), 1, QStringLiteral("Imprimanta laser"), 1);
    position(db, d10, rs, QStringLiteral("RS2"), 1, QStringLiteral("Telefon mobil"), 1, QStringLiteral("Ecran spart"));

    // A101 is written first although its insertion time is the latest of RS1's three shipments. It
    // is the only one with every status, both completion times and a JSON body set.
    shipment(db, d1, rs, QStringLiteral("RS1"),
             { QStringLiteral("A101"), at("2025-03-02 09:30:15"), QStringLiteral("5001"), QStringLiteral("Livrat"),
               QStringLiteral("Finalizata"), at("2025-03-04 16:20:05"), at("2025-03-03 11:00:00"),
               QStringLiteral("{\"info\":{\"service\":\"Standard\"}}") });
    // A100 has a pickup order id but no order status, completion times or JSON, all of which end
    // up as nulls.
    shipment(db, d1, rs, QStringLiteral("RS1"),
             { QStringLiteral("A100"),
               at("2025-03-01 10:00:00"),
               QStringLiteral("5000"),
               QStringLiteral("Anulat"),
               {},
               {},
               {},
               {} });
    // A099 has no pickup order, so id_order is null, and it was inserted before RS1's own document
    // date.
    shipment(db, d1, rs, QStringLiteral("RS1"),
             { QStringLiteral("A099"), at("2025-02-28 18:45:00"), {}, QStringLiteral("Anulat"), {}, {}, {}, {} });
    // FC1's single shipment has both statuses but no completion times, so it stays unfinished.
    shipment(db, d5, fc, QStringLiteral("FC1"),
             { QStringLiteral("B200"),
               at("2025-03-05 12:00:00"),
               QStringLiteral("6001"),
               QStringLiteral("In tranzit"),
               QStringLiteral("Preluata"),
               {},
               {},
               {} });
}

} // namespace seed
