/*
 * Compares one day's AWBs and pickup orders, as the courier lists them, with the awb_terti_fan
 * table, and deletes at the courier what only the courier has. search fetches both lists through
 * TfProcAwbTerti and sends them as JSON to one SQL query. It keeps the day, the lists and the
 * result, which dayCost, ordersGoingWith, deletionQuestion and deleteLine all read. A delete needs
 * the row in the "doar la FanCourier" state, old enough that a generation still running could not
 * record it, and still unrecorded with no generation holding its lock. After a delete, or a failed
 * one, the day is searched again.
 */
#include "FanDayCheck.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "courier/FanCost.h"
#include "courier/TfProcAwbTerti.h"
#include "db/GenerationLock.h"
#include "db/PgConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The stare values must match the literals written in dsVerificareFanSql, because rows are
// compared with them as text.
const QString FanDayCheck::tipAwb = QStringLiteral("AWB");
const QString FanDayCheck::tipComanda = QStringLiteral("Comanda");
const QString FanDayCheck::stareInregistrat = QStringLiteral("inregistrat");
const QString FanDayCheck::stareDoarLaFan = QStringLiteral("doar la FanCourier");
const QString FanDayCheck::stareAnulata = QStringLiteral("anulata");
const QString FanDayCheck::stareDoarInProgram = QStringLiteral("doar in program");
const QString FanDayCheck::generationInFlightMessage =
    QStringLiteral("O generare de AWB este in curs in alt program; incercati din nou dupa ce se termina.");

// The courier's lists arrive as JSON parameters. A row records an AWB or an order whatever its own date; only the
// rows the courier does not list are limited to the day.
const QString FanDayCheck::dsVerificareFanSql = QStringLiteral(
    "with fan_awb as (\n"
    "  select * from json_to_recordset(cast(:pAwbFan as json)) as f(numar text, data_fan timestamp, nume_fan text,\n"
    "    cost numeric)\n"
    "), fan_cmd as (\n"
    "  select * from json_to_recordset(cast(:pComenziFan as json))\n"
    "    as f(numar text, data_fan timestamp, nume_fan text, anulata boolean)\n"
    "), linii as (\n"
    "  select 'AWB'::text as tip, f.numar, f.data_fan, f.nume_fan, cast(f.cost as numeric(14, 2)) as cost,\n"
    "    a.data_doc, a.tip_doc, a.nr_doc,\n"
    "    case when a.nr_awb is null then 'doar la FanCourier' else 'inregistrat' end as stare\n"
    "  from fan_awb f left outer join awb_terti_fan a on a.nr_awb = f.numar\n"
    "  union all\n"
    "  select 'Comanda', f.numar, f.data_fan, f.nume_fan, null, a.data_doc, a.tip_doc, a.nr_doc,\n"
    "    case when f.anulata then 'anulata' when a.id_order is null then 'doar la FanCourier' else 'inregistrat' end\n"
    "  from fan_cmd f left outer join lateral (select data_doc, tip_doc, nr_doc, id_order from awb_terti_fan\n"
    "    where id_order = f.numar order by data_ins_awb desc limit 1) a on true\n"
    "  union all\n"
    "  select 'AWB', a.nr_awb, null, null, null, a.data_doc, a.tip_doc, a.nr_doc, 'doar in program'\n"
    "  from awb_terti_fan a\n"
    "  where a.data_awb = :pData and not exists (select 1 from fan_awb f where f.numar = a.nr_awb)\n"
    "  union all\n"
    "  select 'Comanda', a.id_order, null, null, null, a.data_doc, a.tip_doc, a.nr_doc, 'doar in program'\n"
    "  from awb_terti_fan a\n"
    "  where a.data_awb = :pData and a.id_order is not null\n"
    "    and not exists (select 1 from fan_cmd f where f.numar = a.id_order)\n"
    ")\n"
    "select tip, numar, data_fan, nume_fan, cost, data_doc, tip_doc, nr_doc, stare from linii\n"
    "order by stare in ('doar la FanCourier', 'doar in program') desc, length(numar), numar, tip ;");

namespace {

QJsonValue timestamp(const QDateTime& value)
{
    // An invalid date becomes JSON null, so data_fan is null in the query; otherwise the
    // "yyyy-MM-dd HH:mm:ss" text is read as a timestamp by json_to_recordset.
    return value.isValid() ? QJsonValue(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QJsonValue();
}

// Hundredths as the decimal text SQL reads: exact, unlike a double.
QJsonValue costValue(std::optional<qint64> cents)
{
    // No cost gives JSON null, so the query's cost is null for that AWB.
    return cents ? QJsonValue(FanCost::amountText(*cents, u'.')) : QJsonValue();
}

QString compact(const QJsonArray& array)
{
    // Compact JSON text, bound as a parameter and cast to json in the query.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

FanDayCheck::FanDayCheck(PgConnection& conKorlin, const TdmColvarin& dmColvarin, TfProcAwbTerti& courier)
    : m_conKorlin(conKorlin)
    , m_dmColvarin(dmColvarin)
    , m_courier(courier)
{ }

void FanDayCheck::search(const QDate& day)
{
    if (!day.isValid())
        throw AppError(QStringLiteral("Alegeti ziua de verificat"));
    // Both lists are fetched and the query is run before anything is stored, so if any step
    // throws, the previous day, lists and result stay as they were.
    const CourierAccount account = m_dmColvarin.courierAccount();
    std::vector<ListedAwb> awbs = m_courier.awbsOfDay(account, day);
    std::vector<ListedOrder> orders = m_courier.ordersOfDay(account, day);

    QJsonArray awbRows;
    for (const ListedAwb& awb : awbs)
        awbRows.append(QJsonObject { { QStringLiteral("numar"), awb.awbNumber },
                                     { QStringLiteral("data_fan"), timestamp(awb.date) },
                                     { QStringLiteral("nume_fan"), awb.senderName },
                                     { QStringLiteral("cost"), costValue(awb.costCents) } });
    QJsonArray orderRows;
    for (const ListedOrder& order : orders)
        orderRows.append(QJsonObject { { QStringLiteral("numar"), order.id },
                                       { QStringLiteral("data_fan"), timestamp(order.date) },
                                       { QStringLiteral("nume_fan"), order.senderName },
                                       { QStringLiteral("anulata"), order.statusId == QStringLiteral("4") } });
    PgResult result = m_conKorlin.exec(dsVerificareFanSql,
                                       { { QStringLiteral("pAwbFan"), compact(awbRows) },
                                         { QStringLiteral("pComenziFan"), compact(orderRows) },
                                         { QStringLiteral("pData"), day } });
    // The day, lists and result are replaced together, so the lists and the result always describe
    // the same search.
    m_day = day;
    m_awbs = std::move(awbs);
    m_orders = std::move(orders);
    m_result = std::move(result);
}

FanCost FanDayCheck::dayCost() const
{
    FanCost cost;
    // Each listed AWB's cost goes to FanCost.add under its own currency, so a day with several
    // currencies is kept apart.
    for (const ListedAwb& awb : m_awbs)
        cost.add(awb.currency, awb.costCents);
    return cost;
}

qint64 FanDayCheck::generationWindowMs() const
{
    // Twice the HTTP request timeout: a 30000 ms timeout gives 60000 ms, the time after creation
    // before a line can be deleted here.
    return 2 * qint64(m_courier.options().http.requestTimeoutMs);
}

namespace {

// " (RepServ R3 din 01.09.2025)" for the document of a row of `rows`; empty when it names none.
QString documentOf(const PgResult& rows, int row)
{
    // A row with no nr_doc names no document; the date is written as dd.MM.yyyy.
    if (rows.isNull(row, QStringLiteral("nr_doc")))
        return QString();
    const QDate date = rows.value(row, QStringLiteral("data_doc")).toDate();
    return QStringLiteral(" (%1 %2 din %3)")
        .arg(rows.text(row, QStringLiteral("tip_doc")), rows.text(row, QStringLiteral("nr_doc")),
             date.toString(QStringLiteral("dd.MM.yyyy")));
}

QString lineName(bool awb, const QString& numar)
{
    return awb ? QStringLiteral("AWB-ul ") + numar : QStringLiteral("Comanda ") + numar;
}

AppError recordedLine(bool awb, const QString& numar, const QString& document)
{
    // The message names the document and the delete button from the documents' window, so recorded
    // lines are refused here.
    return AppError(lineName(awb, numar)
                    + (awb ? QStringLiteral(" este inregistrat") : QStringLiteral(" este inregistrata"))
                    + QStringLiteral(" in program") + document
                    + QStringLiteral("; se sterge din fereastra documentelor, cu butonul \"Sterge AWB si comanda "
                                     "ridicare\""));
}

} // namespace

QStringList FanDayCheck::ordersGoingWith(const QString& nrAwb) const
{
    // These are the listed orders that carry this AWB and whose own result row is only at the
    // courier; recorded or cancelled orders are left out. Each order is matched against every
    // result row.
    QStringList orders;
    for (const ListedOrder& order : m_orders) {
        if (!order.awbs.contains(nrAwb))
            continue;
        for (int other = 0; other < m_result.rowCount(); ++other) {
            if (m_result.text(other, QStringLiteral("tip")) == tipComanda
                && m_result.text(other, QStringLiteral("numar")) == order.id
                && m_result.text(other, QStringLiteral("stare")) == stareDoarLaFan)
                orders << order.id;
        }
    }
    return orders;
}

void FanDayCheck::requireOldEnough(bool awb, const QString& numar) const
{
    // If a number is listed more than once, the last entry's time and timeOfDay are used.
    QDateTime listed;
    bool timeOfDay = false;
    if (awb) {
        for (const ListedAwb& a : m_awbs) {
            if (a.awbNumber == numar) {
                listed = a.date;
                timeOfDay = a.timeOfDay;
            }
        }
    } else {
        for (const ListedOrder& o : m_orders) {
            if (o.id == numar) {
                listed = o.date;
                timeOfDay = o.timeOfDay;
            }
        }
    }
    // The courier writes its own wall-clock time; an order's has only minutes, so it counts to the minute's end, and
    // a day without a time counts to the day's end.
    QDateTime created = listed.isValid() ? QDateTime(listed.date(), listed.time()) : QDateTime();
    if (created.isValid() && !timeOfDay)
        created = QDateTime(listed.date(), QTime(23, 59, 59, 999));
    else if (created.isValid() && !awb)
        created = created.addSecs(59);
    const QString what = lineName(awb, numar);
    // With no creation time at all the line is refused outright, since the window cannot be
    // measured.
    if (!created.isValid())
        throw AppError(what
                       + QStringLiteral(" nu are ora de creare in lista FanCourier; nu se poate sti daca o generare "
                                        "care nu s-a incheiat %1 va inregistra in program, asa ca nu se sterge de aici")
                             .arg(awb ? QStringLiteral("il") : QStringLiteral("o")));
    const qint64 windowMs = generationWindowMs();
    // Old enough returns; otherwise the message gives the earliest deletion moment, created plus
    // the window, e.g. 10:15:59 + 60000 ms = 10:16:59.
    if (created.msecsTo(QDateTime::currentDateTime()) >= windowMs)
        return;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    throw AppError(what
                   + QStringLiteral(" a fost creat%1 la FanCourier la %2; o generare care nu s-a incheiat %3 poate "
                                    "inregistra inca in program. Se poate sterge dupa %4")
                         .arg(awb ? QString() : QStringLiteral("a"),
                              timeOfDay ? listed.toString(format) : listed.toString(QStringLiteral("yyyy-MM-dd")),
                              awb ? QStringLiteral("il") : QStringLiteral("o"),
                              created.addMSecs(windowMs).toString(format)));
}

void FanDayCheck::requireUnrecorded(bool awb, const QString& numar)
{
    // A generation holds its lock from before its AWB exists until its row is committed or it has rolled back: with
    // none in flight, what the table says next is final. Refused rather than waited for.
    const PgResult inFlight =
        m_conKorlin.exec(GenerationLock::inFlightSql, { { QStringLiteral("pClass"), GenerationLock::kLockClass } });
    // Refused while any generation holds the lock class; an empty or null answer counts as none in
    // flight.
    if (inFlight.rowCount() > 0 && inFlight.toBool(0, 0).value_or(false))
        throw AppError(generationInFlightMessage);
    const SqlParams params { { QStringLiteral("numar"), numar } };
    // An AWB matches nr_awb, and an order matches id_order, taking the newest row by data_ins_awb;
    // a match throws the same recorded-line message as deletionQuestion.
    const PgResult rows = awb
        ? m_conKorlin.exec(
            QStringLiteral("select data_doc, tip_doc, nr_doc from awb_terti_fan where nr_awb = :numar limit 1 ;"),
            params)
        : m_conKorlin.exec(
            QStringLiteral("select data_doc, tip_doc, nr_doc from awb_terti_fan where id_order = :numar\n"
                           "order by data_ins_awb desc limit 1 ;"),
            params);
    if (rows.rowCount() > 0)
        throw recordedLine(awb, numar, documentOf(rows, 0));
}

QString FanDayCheck::deletionQuestion(int row) const
{
    // The row and its state are checked before any courier call: recorded, cancelled and
    // program-only rows throw with the reason, and only "doar la FanCourier" passes on.
    if (!hasList() || row < 0 || row >= m_result.rowCount())
        throw AppError(QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\""));
    const bool awb = m_result.text(row, QStringLiteral("tip")) == tipAwb;
    const QString numar = m_result.text(row, QStringLiteral("numar"));
    const QString stare = m_result.text(row, QStringLiteral("stare"));
    const QString what = lineName(awb, numar);
    if (stare == stareInregistrat)
        throw recordedLine(awb, numar, documentOf(m_result, row));
    if (stare == stareAnulata)
        throw AppError(what + QStringLiteral(" este deja anulata la FanCourier"));
    if (stare != stareDoarLaFan)
        throw AppError(what + QStringLiteral(" nu apare la FanCourier in ")
                       + m_day.toString(QStringLiteral("dd.MM.yyyy"))
                       + QStringLiteral("; nu este nimic de sters la FanCourier"));
    requireOldEnough(awb, numar);
    // For an AWB, each order that would be deleted with it must be old enough too, or the whole
    // deletion is refused.
    if (awb) {
        for (const QString& order : ordersGoingWith(numar))
            requireOldEnough(false, order);
    }
    return awb ? QStringLiteral("Stergeti la FanCourier AWB-ul %1?").arg(numar)
               : QStringLiteral("Stergeti la FanCourier comanda %1?").arg(numar);
}

void FanDayCheck::deleteAtCourier(int row)
{
    // Called for its checks alone, and its text is discarded, so a deletion repeats every refusal
    // even without a question shown.
    deletionQuestion(row);
    try {
        deleteLine(row);
    } catch (...) {
        // What went before the failure (the orders of an AWB) must not stay listed as still at the courier, or the
        // next attempt would stop at them again; nor may a number a row now records. The failure is what the
        // operator is told; the list is replaced only if it can be read.
        try {
            search(m_day);
        } catch (const std::exception&) { }
        throw;
    }
    // A successful deletion also searches again, so the deleted lines leave the list.
    search(m_day);
}

// The list may be minutes old: another operator's generation can have recorded the AWB or an order since.
void FanDayCheck::deleteLine(int row)
{
    // The row is assumed to have passed deletionQuestion; its number and type are read from the
    // current result.
    const CourierAccount account = m_dmColvarin.courierAccount();
    const QString numar = m_result.text(row, QStringLiteral("numar"));
    if (m_result.text(row, QStringLiteral("tip")) == tipComanda) {
        requireUnrecorded(false, numar);
        m_courier.procAwbFanCourierDeleteOrder(account, numar);
        return;
    }
    // The courier would keep a pickup order for an AWB that is gone; only orders nothing records go with it.
    // The AWB is looked up before them too: recorded, none of its orders is touched.
    const QStringList orders = ordersGoingWith(numar);
    // Example for an AWB with orders A and B: the AWB is checked, A is checked and deleted, B is
    // checked and deleted, then the AWB is checked again and deleted. Without orders there is a
    // single check.
    if (!orders.isEmpty())
        requireUnrecorded(true, numar);
    for (const QString& id : orders) {
        requireUnrecorded(false, id);
        m_courier.procAwbFanCourierDeleteOrder(account, id);
    }
    requireUnrecorded(true, numar);
    m_courier.procAwbFanCourierDeleteAwb(account, numar);
}
