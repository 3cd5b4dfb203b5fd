#include "StatusRefresh.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "courier/CourierDateTime.h"
#include "courier/CourierWait.h"
#include "courier/RetryAfter.h"
#include "courier/TfProcAwbTerti.h"
#include "db/DbError.h"
#include "db/PgConnection.h"

#include <QStringList>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <optional>

// The rows are locked in nr_awb order before any is written: two passes over overlapping batches then wait for
// each other instead of deadlocking. A status without a completion date does not replace one that has it: another
// pass may have seen the shipment end after this one read the open list.
const QString StatusRefresh::batchUpdateSql = QStringLiteral(
    "with v as (\n"
    "  select * from json_to_recordset(cast(:rows as json)) as v (nr_awb text, awb_read boolean, status_awb text,\n"
    "    data_finalizare_awb timestamp, order_read boolean, status_order text, data_finalizare_order timestamp)\n"
    "), locked as (\n"
    "  select a.nr_awb from awb_terti_fan a where a.nr_awb in (select nr_awb from v) order by a.nr_awb for update\n"
    ")\n"
    "update awb_terti_fan a set\n"
    "    status_awb = case when v.awb_read and (v.data_finalizare_awb is not null or a.data_finalizare_awb is null)\n"
    "      then v.status_awb else a.status_awb end,\n"
    "    data_finalizare_awb = coalesce(v.data_finalizare_awb, a.data_finalizare_awb),\n"
    "    status_order = case when v.order_read\n"
    "        and (v.data_finalizare_order is not null or a.data_finalizare_order is null)\n"
    "      then v.status_order else a.status_order end,\n"
    "    data_finalizare_order = coalesce(v.data_finalizare_order, a.data_finalizare_order)\n"
    "from v\n"
    "where a.nr_awb = v.nr_awb and a.nr_awb in (select nr_awb from locked) ;");

const QString StatusRefresh::dsAwbTertiFanToateSql =
    QStringLiteral("select * from awb_terti_fan\n"
                   "where data_awb >= current_date - 100 and data_finalizare_awb is null\n"
                   "order by data_awb, nr_awb ;");

QDateTime completionDate(const QString& text, const QString& what)
{
    const std::optional<QDateTime> value = courierDateTime(text);
    if (!value)
        throw TrackingRowError(QStringLiteral("Data de finalizare \"") + text + QStringLiteral("\" primita pentru ")
                               + what + QStringLiteral(" nu este o data si ora valida (yyyy-mm-dd hh:mm:ss)"));
    return *value;
}

struct StatusRefresh::Tracked
{
    bool awbRead = false;
    QString statusAwb;
    std::optional<QDateTime> dataFinalizareAwb;
    QString raspunsFanAwb;
    bool orderAsked = false;
    QString statusOrder;
    std::optional<QDateTime> dataFinalizareOrder;
};

StatusRefresh::StatusRefresh(PgConnection& conKorlin, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti)
    : m_conKorlin(conKorlin)
    , m_dmColvarin(dmColvarin)
    , m_procAwbTerti(procAwbTerti)
{ }

// What one shipment of a batch gets written: the parts that were read, each with its completion date if final.
struct StatusRefresh::BatchRow
{
    QString nrAwb;
    std::optional<TrackedStatus> awb;
    std::optional<QDateTime> dataFinalizareAwb;
    std::optional<TrackedStatus> order;
    std::optional<QDateTime> dataFinalizareOrder;
};

namespace {

// How a batch's requests end the pass early: the courier stopped it, or the operator did during a wait.
struct PassStopped
{
    int statusCode;
};
struct PassCancelled
{ };

} // namespace

struct StatusRefresh::Patience
{
    int retriesLeft = kBusyRetries;
    const BusyWait& wait;
};

// Only the same request goes out again: asking the batch's ids one by one would be many more requests to a courier
// that asked for fewer.
template <typename Ask>
auto StatusRefresh::patiently(Patience& patience, Ask&& ask) -> decltype(ask())
{
    for (;;) {
        try {
            return ask();
        } catch (const CourierBusyError& e) {
            if (patience.retriesLeft == 0)
                throw PassStopped { e.statusCode() };
            --patience.retriesLeft;
            if (!patience.wait(e.statusCode(), e.wait()))
                throw PassCancelled {};
        } catch (const ServerErrorStatus& e) {
            throw PassStopped { e.statusCode() };
        }
    }
}

StatusRefresh::Outcome StatusRefresh::refreshOpenShipments(const Progress& progress, const BusyWait& busyWait)
{
    const BusyWait wait = busyWait ? busyWait : [](int, std::chrono::seconds seconds) {
        pauseForCourier({ QStringLiteral("status AWB, dupa pauza ceruta de FanCourier"), true, QString() }, seconds);
        return true;
    };
    const PgResult dsAwbTertiFanToate = m_conKorlin.exec(dsAwbTertiFanToateSql);
    const int nrAwbColumn = dsAwbTertiFanToate.requireColumn(QStringLiteral("nr_awb"));
    const int idOrderColumn = dsAwbTertiFanToate.requireColumn(QStringLiteral("id_order"));
    const int orderDoneColumn = dsAwbTertiFanToate.requireColumn(QStringLiteral("data_finalizare_order"));
    // A deleted pickup order (id NULL) has nothing to ask for: the courier would only refuse the empty id, and that
    // refusal would stop every later pass at this shipment.
    auto orderAsked = [&](int row) {
        return dsAwbTertiFanToate.isNull(row, orderDoneColumn) && !dsAwbTertiFanToate.isNull(row, idOrderColumn);
    };

    Outcome outcome;
    outcome.total = dsAwbTertiFanToate.rowCount();
    outcome.shipments = dsAwbTertiFanToate;
    outcome.passed.reserve(std::size_t(outcome.total));
    auto ended = [&outcome] {
        outcome.unread = outcome.total - outcome.refreshed;
        return outcome;
    };
    for (int first = 0; first < outcome.total; first += kBatchSize) {
        if (progress && !progress(first, outcome.total)) {
            outcome.cancelled = true;
            return ended();
        }
        const int end = std::min(first + kBatchSize, outcome.total);
        QStringList awbs;
        QStringList orders;
        for (int row = first; row < end; ++row) {
            awbs << dsAwbTertiFanToate.text(row, nrAwbColumn);
            if (orderAsked(row))
                orders << dsAwbTertiFanToate.text(row, idOrderColumn);
        }
        TrackedRows awbRows;
        TrackedRows orderRows;
        try {
            Patience patience { kBusyRetries, wait };
            awbRows = trackBatch(awbs, false, patience);
            orderRows = trackBatch(orders, true, patience);
        } catch (const PassStopped& stop) {
            outcome.stopStatus = stop.statusCode;
            return ended();
        } catch (const PassCancelled&) {
            outcome.cancelled = true;
            return ended();
        }

        // Applied shipment by shipment in the list's order; the batch is written as a unit once they are all read.
        std::vector<BatchRow> batch;
        for (int row = first; row < end; ++row) {
            if (row > first && progress && !progress(row, outcome.total)) {
                outcome.cancelled = true;
                break;
            }
            BatchRow written { dsAwbTertiFanToate.text(row, nrAwbColumn), {}, {}, {}, {} };
            const qsizetype failuresBefore = outcome.failures.size();
            const TrackedRow& awb = awbRows.at(written.nrAwb);
            try {
                if (!awb.tracked)
                    throw TrackingRowError(awb.error);
                if (!awb.tracked->dataFinalizare.isEmpty())
                    written.dataFinalizareAwb =
                        completionDate(awb.tracked->dataFinalizare, QStringLiteral("AWB ") + written.nrAwb);
                written.awb = awb.tracked;
            } catch (const TrackingRowError& e) {
                outcome.failures.append({ written.nrAwb, e.message() });
            }
            if (orderAsked(row)) {
                const QString idOrder = dsAwbTertiFanToate.text(row, idOrderColumn);
                const TrackedRow& order = orderRows.at(idOrder);
                try {
                    if (!order.tracked)
                        throw TrackingRowError(order.error);
                    if (!order.tracked->dataFinalizare.isEmpty())
                        written.dataFinalizareOrder =
                            completionDate(order.tracked->dataFinalizare,
                                           QStringLiteral("comanda de ridicare ") + idOrder + QStringLiteral(" (AWB ")
                                               + written.nrAwb + QStringLiteral(")"));
                    written.order = order.tracked;
                } catch (const TrackingRowError& e) {
                    outcome.failures.append({ written.nrAwb, e.message() });
                }
            }
            const bool failed = outcome.failures.size() > failuresBefore;
            if (failed)
                ++outcome.failedShipments;
            outcome.passed.push_back({ row, written.awb, written.order, failed });
            if (written.awb || written.order)
                batch.push_back(std::move(written));
            ++outcome.refreshed;
        }
        writeBatch(batch);
        if (outcome.cancelled)
            return ended();
    }
    if (progress)
        progress(outcome.total, outcome.total);
    return ended();
}

// One request for the whole batch; what it does not answer is asked on its own, as is every member of a batch
// the courier refused with a 4xx status (one bad id must not cost the others their status, nor stop every later
// pass at the same shipment). A busy courier is not a refusal: the same request is asked again.
TrackedRows StatusRefresh::trackBatch(const QStringList& ids, bool orders, Patience& patience)
{
    TrackedRows rows;
    if (ids.isEmpty())
        return rows;
    const CourierAccount account = m_dmColvarin.courierAccount();
    std::optional<TrackedRows> answered = patiently(patience, [&] {
        return orders ? m_procAwbTerti.trackOrders(account, ids) : m_procAwbTerti.trackAwbs(account, ids);
    });
    if (answered)
        rows = std::move(*answered);
    for (const QString& id : ids) {
        if (rows.contains(id))
            continue;
        TrackedRow& single = rows[id];
        try {
            single.tracked = patiently(patience, [&] {
                return TrackedStatus(orders ? m_procAwbTerti.procAwbFanCourierOrderStatus(account, id)
                                            : m_procAwbTerti.procAwbFanCourierAWBStatus(account, id));
            });
        } catch (const TrackingRowError& e) {
            single.error = e.message();
        } catch (const CourierStatusError& e) {
            // The courier refusing one id alone is about that shipment only; a 401 (the account itself refused)
            // and every other failure still stop the pass.
            if (e.statusCode() < 400 || e.statusCode() >= 500 || e.statusCode() == 401)
                throw;
            single.error = e.message();
        }
    }
    return rows;
}

// One statement for the batch: one round trip, and the server writes all of its rows or none. A part that was not
// read, and a completion date that did not come, leave their columns as they were.
void StatusRefresh::writeBatch(const std::vector<BatchRow>& batch)
{
    if (batch.empty())
        return;
    // Written with rapidjson: a document of Qt's JSON objects costs a thousand-shipment pass several milliseconds.
    const QString timestamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    rapidjson::StringBuffer rows;
    rapidjson::Writer<rapidjson::StringBuffer> w(rows);
    auto text = [&w](const char* key, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        w.Key(key);
        w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
    };
    w.StartArray();
    for (const BatchRow& row : batch) {
        w.StartObject();
        text("nr_awb", row.nrAwb);
        w.Key("awb_read");
        w.Bool(bool(row.awb));
        w.Key("order_read");
        w.Bool(bool(row.order));
        if (row.awb)
            text("status_awb", row.awb->status);
        if (row.dataFinalizareAwb)
            text("data_finalizare_awb", row.dataFinalizareAwb->toString(timestamp));
        if (row.order)
            text("status_order", row.order->status);
        if (row.dataFinalizareOrder)
            text("data_finalizare_order", row.dataFinalizareOrder->toString(timestamp));
        w.EndObject();
    }
    w.EndArray();
    const SqlParams params { { QStringLiteral("rows"),
                               QString::fromUtf8(rows.GetString(), qsizetype(rows.GetSize())) } };
    try {
        m_conKorlin.exec(batchUpdateSql, params);
    } catch (const DbError& e) {
        // The server chose this statement as the one to give way; it wrote nothing, and once more it will most
        // likely find the other pass done. A second abort is reported.
        if (e.sqlState() != QLatin1String("40P01") && e.sqlState() != QLatin1String("40001"))
            throw;
        m_conKorlin.exec(batchUpdateSql, params);
    }
}

int StatusRefresh::Outcome::unreadShipments() const
{
    return failedShipments + (stopStatus != 0 ? unread : 0);
}

std::optional<StatusRefresh::Failure> StatusRefresh::Outcome::firstUnread() const
{
    if (!failures.isEmpty())
        return failures.first();
    // The shipments the courier's stop left unasked follow those the pass handled.
    if (stopStatus == 0 || unread == 0 || refreshed >= shipments.rowCount())
        return std::nullopt;
    return Failure { shipments.text(refreshed, QStringLiteral("nr_awb")),
                     QStringLiteral("nu a fost citit, FanCourier a raspuns StatusCode = %1").arg(stopStatus) };
}

namespace {

// The failed shipments under `heading`, the first twenty of them.
QString withFailures(const QString& heading, const QList<StatusRefresh::Failure>& failures)
{
    constexpr qsizetype kShownLines = 20;
    QStringList lines { heading };
    for (qsizetype i = 0; i < std::min(kShownLines, failures.size()); ++i)
        lines << QStringLiteral("AWB ") + failures[i].nrAwb + QStringLiteral(": ") + failures[i].message;
    if (failures.size() > kShownLines)
        lines << QStringLiteral("... si inca %1").arg(failures.size() - kShownLines);
    return lines.join(u'\n');
}

} // namespace

QString StatusRefresh::stopReport(const Outcome& outcome)
{
    if (outcome.stopStatus == 0)
        return QString();
    return withFailures(QStringLiteral("Preluarea statusurilor s-a oprit: FanCourier a raspuns StatusCode = %1. Au "
                                       "fost preluate statusurile pentru %2 din %3 AWB-uri; %4 nu au fost citite.")
                            .arg(outcome.stopStatus)
                            .arg(outcome.refreshed)
                            .arg(outcome.total)
                            .arg(outcome.unread),
                        outcome.failures);
}

QString StatusRefresh::failureReport(const Outcome& outcome)
{
    if (outcome.failures.isEmpty())
        return QString();
    const QString heading = outcome.cancelled
        ? QStringLiteral("Preluarea statusurilor a fost oprita. Au fost preluate statusurile pentru %1 din %2 AWB-uri, "
                         "cu erori la %3 AWB-uri:")
              .arg(outcome.refreshed)
              .arg(outcome.total)
              .arg(outcome.failedShipments)
        : QStringLiteral("Statusurile au fost preluate, cu erori la %1 AWB-uri:").arg(outcome.failedShipments);
    return withFailures(heading, outcome.failures);
}

QString StatusRefresh::refreshShipment(const QString& nrAwb, const QVariant& idOrder)
{
    Tracked tracked;
    trackAwb(nrAwb, tracked);
    if (!idOrder.isNull())
        trackOrder(nrAwb, idOrder.toString(), tracked);
    write(nrAwb, tracked);
    return tracked.raspunsFanAwb;
}

// The tracked values are kept only once the whole part is read: a part that fails leaves its columns as they were.
void StatusRefresh::trackAwb(const QString& nrAwb, Tracked& tracked)
{
    const TrackingAnswer answer = m_procAwbTerti.procAwbFanCourierAWBStatus(m_dmColvarin.courierAccount(), nrAwb);
    if (!answer.dataFinalizare.isEmpty())
        tracked.dataFinalizareAwb = completionDate(answer.dataFinalizare, QStringLiteral("AWB ") + nrAwb);
    tracked.statusAwb = answer.status;
    tracked.raspunsFanAwb = answer.raspunsFan;
    tracked.awbRead = true;
}

void StatusRefresh::trackOrder(const QString& nrAwb, const QString& idOrder, Tracked& tracked)
{
    const TrackingAnswer answer = m_procAwbTerti.procAwbFanCourierOrderStatus(m_dmColvarin.courierAccount(), idOrder);
    if (!answer.dataFinalizare.isEmpty())
        tracked.dataFinalizareOrder = completionDate(answer.dataFinalizare,
                                                     QStringLiteral("comanda de ridicare ") + idOrder
                                                         + QStringLiteral(" (AWB ") + nrAwb + QStringLiteral(")"));
    tracked.statusOrder = answer.status;
    tracked.orderAsked = true;
}

// Only the columns that got a value: an empty completion date leaves the stored one as it is.
void StatusRefresh::write(const QString& nrAwb, const Tracked& tracked)
{
    QStringList assignments;
    SqlParams params { { QStringLiteral("nr_awb"), nrAwb } };
    if (tracked.awbRead) {
        assignments << QStringLiteral("status_awb = :status_awb");
        params.set(QStringLiteral("status_awb"), tracked.statusAwb);
    }
    if (tracked.dataFinalizareAwb) {
        assignments << QStringLiteral("data_finalizare_awb = :data_finalizare_awb");
        params.set(QStringLiteral("data_finalizare_awb"), *tracked.dataFinalizareAwb);
    }
    if (tracked.orderAsked) {
        assignments << QStringLiteral("status_order = :status_order");
        params.set(QStringLiteral("status_order"), tracked.statusOrder);
    }
    if (tracked.dataFinalizareOrder) {
        assignments << QStringLiteral("data_finalizare_order = :data_finalizare_order");
        params.set(QStringLiteral("data_finalizare_order"), *tracked.dataFinalizareOrder);
    }
    if (assignments.isEmpty())
        return;
    m_conKorlin.exec(QStringLiteral("update awb_terti_fan set ") + assignments.join(QStringLiteral(", "))
                         + QStringLiteral(" where nr_awb = :nr_awb ;"),
                     params);
}
