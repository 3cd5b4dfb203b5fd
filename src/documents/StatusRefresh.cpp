#include "StatusRefresh.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgConnection.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <optional>

const QString StatusRefresh::dsAwbTertiFanToateSql =
    QStringLiteral("select * from awb_terti_fan\n"
                   "where data_awb >= current_date - 100 and data_finalizare_awb is null\n"
                   "order by data_awb, nr_awb ;");

QDateTime courierDateTime(const QString& text, const QString& what)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    const QDate date = QDate::fromString(blank < 0 ? trimmed : trimmed.left(blank), QStringLiteral("yyyy-M-d"));
    QTime time(0, 0);
    if (blank >= 0) {
        const QString timeText = trimmed.mid(blank + 1).trimmed();
        time = QTime::fromString(timeText, QStringLiteral("H:m:s"));
        if (!time.isValid())
            time = QTime::fromString(timeText, QStringLiteral("H:m"));
    }
    if (!date.isValid() || !time.isValid())
        throw TrackingRowError(QStringLiteral("Data de finalizare \"") + text + QStringLiteral("\" primita pentru ")
                               + what + QStringLiteral(" nu este o data si ora valida (yyyy-mm-dd hh:mm:ss)"));
    // Kept in UTC only so that a local daylight-saving gap cannot move it: the column has no time zone and
    // receives the courier's wall-clock reading unchanged.
    return QDateTime(date, time, QTimeZone::utc());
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

StatusRefresh::Outcome StatusRefresh::refreshOpenShipments(const Progress& progress)
{
    const PgResult dsAwbTertiFanToate = m_conKorlin.exec(dsAwbTertiFanToateSql);
    const int nrAwbColumn = dsAwbTertiFanToate.requireColumn(QStringLiteral("nr_awb"));
    const int idOrderColumn = dsAwbTertiFanToate.requireColumn(QStringLiteral("id_order"));
    const int orderDoneColumn = dsAwbTertiFanToate.requireColumn(QStringLiteral("data_finalizare_order"));

    Outcome outcome;
    outcome.total = dsAwbTertiFanToate.rowCount();
    for (int row = 0; row < outcome.total; ++row) {
        if (progress && !progress(row, outcome.total)) {
            outcome.cancelled = true;
            return outcome;
        }
        const QString nrAwb = dsAwbTertiFanToate.text(row, nrAwbColumn);
        const qsizetype failuresBefore = outcome.failures.size();
        Tracked tracked;
        try {
            trackAwb(nrAwb, tracked);
        } catch (const TrackingRowError& e) {
            outcome.failures.append({ nrAwb, e.message() });
        }
        // A deleted pickup order (id NULL) has nothing to ask for: the courier would only refuse the empty id,
        // and that refusal would stop every later pass at this shipment.
        if (dsAwbTertiFanToate.isNull(row, orderDoneColumn) && !dsAwbTertiFanToate.isNull(row, idOrderColumn)) {
            try {
                trackOrder(nrAwb, dsAwbTertiFanToate.text(row, idOrderColumn), tracked);
            } catch (const TrackingRowError& e) {
                outcome.failures.append({ nrAwb, e.message() });
            }
        }
        if (outcome.failures.size() > failuresBefore)
            ++outcome.failedShipments;
        write(nrAwb, tracked);
        ++outcome.refreshed;
    }
    if (progress)
        progress(outcome.total, outcome.total);
    return outcome;
}

QString StatusRefresh::failureReport(const Outcome& outcome)
{
    if (outcome.failures.isEmpty())
        return QString();
    constexpr qsizetype kShownLines = 20;
    const QString heading = outcome.cancelled
        ? QStringLiteral("Preluarea statusurilor a fost oprita. Au fost preluate statusurile pentru %1 din %2 AWB-uri, "
                         "cu erori la %3 AWB-uri:")
              .arg(outcome.refreshed)
              .arg(outcome.total)
              .arg(outcome.failedShipments)
        : QStringLiteral("Statusurile au fost preluate, cu erori la %1 AWB-uri:").arg(outcome.failedShipments);
    QStringList lines { heading };
    for (qsizetype i = 0; i < std::min(kShownLines, outcome.failures.size()); ++i)
        lines << QStringLiteral("AWB ") + outcome.failures[i].nrAwb + QStringLiteral(": ")
                + outcome.failures[i].message;
    if (outcome.failures.size() > kShownLines)
        lines << QStringLiteral("... si inca %1").arg(outcome.failures.size() - kShownLines);
    return lines.join(u'\n');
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
    QString statusAWB;
    QString dataFinalizareAWB;
    QString raspunsFanAWB;
    m_procAwbTerti.procAwbFanCourierAWBStatus(m_dmColvarin.glBaseUrl, m_dmColvarin.glUserFan, m_dmColvarin.glPassFan,
                                              m_dmColvarin.glClientIdOcazional, nrAwb, statusAWB, dataFinalizareAWB,
                                              raspunsFanAWB);
    if (!dataFinalizareAWB.isEmpty())
        tracked.dataFinalizareAwb = courierDateTime(dataFinalizareAWB, QStringLiteral("AWB ") + nrAwb);
    tracked.statusAwb = statusAWB;
    tracked.raspunsFanAwb = raspunsFanAWB;
    tracked.awbRead = true;
}

void StatusRefresh::trackOrder(const QString& nrAwb, const QString& idOrder, Tracked& tracked)
{
    QString statusOrder;
    QString dataFinalizareOrder;
    QString raspunsFanOrder;
    m_procAwbTerti.procAwbFanCourierOrderStatus(m_dmColvarin.glBaseUrl, m_dmColvarin.glUserFan, m_dmColvarin.glPassFan,
                                                m_dmColvarin.glClientIdOcazional, idOrder, statusOrder,
                                                dataFinalizareOrder, raspunsFanOrder);
    if (!dataFinalizareOrder.isEmpty())
        tracked.dataFinalizareOrder = courierDateTime(dataFinalizareOrder,
                                                      QStringLiteral("comanda de ridicare ") + idOrder
                                                          + QStringLiteral(" (AWB ") + nrAwb + QStringLiteral(")"));
    tracked.statusOrder = statusOrder;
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
