#pragma once

#include "courier/CourierDayListing.h"
#include "db/PgResult.h"

#include <QDate>
#include <QString>

class PgConnection;
class TdmColvarin;
class TfProcAwbTerti;

// One day at the courier beside awb_terti_fan: every AWB and pickup order the courier lists for the day, whether
// a row records it, and the rows of the day the courier does not list. It reads the database, never writes it;
// the only change it makes is a deletion at the courier of what nothing records.
class FanDayCheck
{
public:
    FanDayCheck(PgConnection& conKorlin, const TdmColvarin& dmColvarin, TfProcAwbTerti& courier);

    static const QString dsVerificareFanSql;

    static const QString tipAwb;
    static const QString tipComanda;
    static const QString stareInregistrat;
    static const QString stareDoarLaFan;
    static const QString stareAnulata;
    static const QString stareDoarInProgram;

    // Reads both listings of `day` and matches them with the table. A failure leaves the last good list as it was.
    void search(const QDate& day);

    bool hasList() const { return m_result.isValid(); }
    // The day of the list shown.
    QDate day() const { return m_day; }
    // tip, numar, data_fan, nume_fan, data_doc, tip_doc, nr_doc, stare: mismatches first, then by number.
    const PgResult& dsVerificareFan() const { return m_result; }

    // The question to ask before deleting the line at the courier; for a line there is nothing to delete for,
    // an AppError that says why.
    QString deletionQuestion(int row) const;
    // Deletes the line at the courier (an AWB after its pickup orders that nothing records), then reads the day
    // again, also after a failure (the failure is raised all the same).
    void deleteAtCourier(int row);

private:
    void deleteLine(int row);
    // " (RepServ R3 din 01.09.2025)" for a line a row records.
    QString documentOf(int row) const;

    PgConnection& m_conKorlin;
    const TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_courier;
    QDate m_day;
    std::vector<ListedOrder> m_orders;
    PgResult m_result;
};
