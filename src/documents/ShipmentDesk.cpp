/*
 * Keeps what the shipment windows share: the document lists, the ShipmentActions built on them and
 * the search period, which starts at searchPeriodStart(today) and ends today. setPeriod() and
 * setFollowUpCount() store a value and announce it by signal. showDocument() emits documentAsked,
 * finds the document's row, and if needed widens the period and searches again before making the
 * document and shipment current and emitting documentShown. The remaining methods pass the desk's
 * connection, role, account and courier client through to ShipmentFind and LabelBatch.
 */
#include "ShipmentDesk.h"

#include "DocumentSearch.h"
#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "db/TdmCon.h"

// m_actions takes a reference to m_lists; the header declares m_lists before m_actions, so the
// lists are built first.
ShipmentDesk::ShipmentDesk(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti, QObject* parent)
    : QObject(parent)
    , m_dmCon(dmCon)
    , m_dmColvarin(dmColvarin)
    , m_procAwbTerti(procAwbTerti)
    , m_lists(dmCon.conKorlin)
    , m_actions(m_lists, dmCon.conKorlin, dmColvarin, procAwbTerti)
    , m_periodStart(searchPeriodStart(QDate::currentDate()))
    , m_periodEnd(QDate::currentDate())
{ }

void ShipmentDesk::setPeriod(const QDate& start, const QDate& end)
{
    // An unchanged period emits nothing; start and end are stored as given, with no check of their
    // order.
    if (start == m_periodStart && end == m_periodEnd)
        return;
    m_periodStart = start;
    m_periodEnd = end;
    Q_EMIT periodChanged(m_periodStart, m_periodEnd);
}

void ShipmentDesk::search()
{
    searchDocuments(m_lists, m_dmCon, m_dmColvarin, m_procAwbTerti, m_periodStart, m_periodEnd);
}

QString ShipmentDesk::refreshAllStatuses(const StatusRefresh::Progress& progress,
                                         const StatusRefresh::BusyWait& busyWait)
{
    // The lambda turns ShipmentActions' PassDone into the passFinished signal, so listeners hear
    // of the pass before this returns its message or throws its error.
    return m_actions.refreshAllStatuses(
        progress, [this](const StatusRefresh::Outcome& outcome) { Q_EMIT passFinished(outcome); }, busyWait);
}

void ShipmentDesk::setFollowUpCount(const FollowUpCount& count)
{
    m_followUpCount = count;
    Q_EMIT followUpCounted(count);
}

int ShipmentDesk::documentRow(const DocumentKey& key) const
{
    // A lists object with no valid result yet, such as before the first search, holds no document.
    const PgResult& documents = m_lists.dsRepServ();
    if (!documents.isValid())
        return -1;
    // A linear scan: the key matches only when date, type and number all agree.
    for (int row = 0; row < documents.rowCount(); ++row) {
        if (documents.value(row, QStringLiteral("data_doc")).toDate() == key.dataDoc
            && documents.text(row, QStringLiteral("tip_doc")) == key.tipDoc
            && documents.text(row, QStringLiteral("nr_doc")) == key.nrDoc)
            return row;
    }
    return -1;
}

void ShipmentDesk::showDocument(const DocumentKey& key, const QString& nrAwb)
{
    if (!key.dataDoc.isValid())
        throw AppError(QStringLiteral("AWB %1 nu are document inregistrat").arg(nrAwb));

    Q_EMIT documentAsked(key, nrAwb);
    int document = documentRow(key);
    if (document < 0) {
        // The period takes in the document's date, keeping what the operator had chosen around it.
        setPeriod(std::min(m_periodStart, key.dataDoc), std::max(m_periodEnd, key.dataDoc));
        search();
        document = documentRow(key);
        if (document < 0)
            throw AppError(QStringLiteral("Documentul %1 %2 din %3 nu se gaseste in lista documentelor")
                               .arg(key.tipDoc, key.nrDoc, key.dataDoc.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    m_lists.setCurrentDocument(document);
    const PgResult& shipments = m_lists.dsAwbTertiFan();
    // No break: if several rows carry the AWB, the last one stays current; with no match
    // setCurrentShipment() is not called.
    for (int shipment = 0; shipment < shipments.rowCount(); ++shipment) {
        if (shipments.text(shipment, QStringLiteral("nr_awb")) == nrAwb)
            m_lists.setCurrentShipment(shipment);
    }
    Q_EMIT documentShown(key, nrAwb);
}

ShipmentFind::Result ShipmentDesk::find(const QString& text)
{
    return ShipmentFind::find(m_dmCon.conKorlin, m_dmCon.glUserRol, text);
}

QString ShipmentDesk::askCourierAbout(const QString& nrAwb)
{
    return ShipmentFind::askCourier(m_procAwbTerti, m_dmColvarin.courierAccount(), nrAwb);
}

void ShipmentDesk::showFound(const ShipmentFind::Landing& landing)
{
    const QDate day = landing.key.dataDoc;
    // An invalid date skips the change, so showDocument() throws its own message. A document
    // outside the period replaces it with the whole month, e.g. days 1 to 30 of a 30-day month.
    if (day.isValid() && (day < m_periodStart || day > m_periodEnd))
        setPeriod(QDate(day.year(), day.month(), 1), QDate(day.year(), day.month(), day.daysInMonth()));
    showDocument(landing.key, landing.nrAwb);
}

LabelBatch::Printed ShipmentDesk::printLabels(const std::vector<DocumentKey>& documents,
                                              const LabelBatch::Progress& progress)
{
    // A new LabelBatch for each call, so nothing carries over from one print to the next.
    LabelBatch batch(m_dmCon.conKorlin, m_dmColvarin, m_procAwbTerti);
    return batch.printDocuments(documents, progress);
}
