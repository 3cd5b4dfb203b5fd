#pragma once

#include "courier/FanCost.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgResult.h"

#include <QDate>
#include <QString>

class PgConnection;
class TdmColvarin;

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
    static const QString generationInFlightMessage;

    // Reads both listings of `day` and matches them with the table. A failure leaves the last good list as it was.
    void search(const QDate& day);

    bool hasList() const { return m_result.isValid(); }
    // The day of the list shown.
    QDate day() const { return m_day; }
    // What the courier bills for the day's AWBs, as its listing says.
    FanCost dayCost() const;
    // tip, numar, data_fan, nume_fan, cost, data_doc, tip_doc, nr_doc, stare: mismatches first, then by number.
    const PgResult& dsVerificareFan() const { return m_result; }

    // The question to ask before deleting the line at the courier; for a line there is nothing to delete for, or
    // that the courier lists as created too recently, an AppError that says why.
    QString deletionQuestion(int row) const;
    // Deletes the line at the courier (an AWB after its pickup orders that nothing records), then reads the day
    // again, also after a failure (the failure is raised all the same). Right before each deletion, a generation in
    // flight anywhere in the company refuses it, and then the number is looked up in the table: one that a row
    // records by then is refused, not deleted.
    void deleteAtCourier(int row);

    // How long after its creation at the courier a number may still belong to a generation whose row is not yet
    // saved: twice the time one courier request may take.
    qint64 generationWindowMs() const;

private:
    // The pickup orders the courier lists for the AWB that nothing records: they go before it.
    QStringList ordersGoingWith(const QString& nrAwb) const;
    // Refuses a number the courier lists as created less than generationWindowMs() ago, or without a date; one
    // listed with only its day counts as created at the day's end.
    void requireOldEnough(bool awb, const QString& numar) const;
    // Refuses while another session holds a generation's lock, then, with the text for a recorded line, a number
    // that a row of awb_terti_fan records now.
    void requireUnrecorded(bool awb, const QString& numar);
    void deleteLine(int row);

    PgConnection& m_conKorlin;
    const TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_courier;
    QDate m_day;
    std::vector<ListedAwb> m_awbs;
    std::vector<ListedOrder> m_orders;
    PgResult m_result;
};
