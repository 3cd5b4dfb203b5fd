#include "ShipmentActions.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "courier/HttpClient.h"
#include "courier/JsonRead.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgConnection.h"

#include <QDir>

const QString ShipmentActions::noDocumentsMessage = QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\"");
const QString ShipmentActions::noShipmentMessage = QStringLiteral("Nu aveti inregistrari.");
const QString ShipmentActions::alreadyGeneratedMessage =
    QStringLiteral("Fisa de service are deja AWB si comanda ridicare generata");
const QString ShipmentActions::generatedMessage = QStringLiteral("S-a generat AWB si comanda ridicare");
const QString ShipmentActions::noAwbMessage = QStringLiteral("Nu aveti AWB generat");
const QString ShipmentActions::noOrderMessage = QStringLiteral("Nu aveti comanda de ridicare generata");
const QString ShipmentActions::statusesRefreshedMessage = QStringLiteral("Statusurile au fost preluate");
const QString ShipmentActions::generatedNotReReadMessage =
    QStringLiteral("S-a generat AWB si comanda ridicare, dar listele nu au putut fi recitite: ");

QString ShipmentActions::awbNoLongerRecordedMessage(const QString& nrAwb, const QString& deletedOrder)
{
    if (!deletedOrder.isEmpty())
        return QStringLiteral("Comanda %1 a fost stearsa la FanCourier; AWB %2 nu mai este inregistrat in program, asa "
                              "ca stergerea lui nu a mai fost trimisa.")
            .arg(deletedOrder, nrAwb);
    return QStringLiteral("AWB %1 nu mai este inregistrat in program; stergerea lui nu a mai fost trimisa la "
                          "FanCourier.")
        .arg(nrAwb);
}

ShipmentActions::ShipmentActions(DocumentLists& lists, PgConnection& conKorlin, const TdmColvarin& dmColvarin,
                                 TfProcAwbTerti& procAwbTerti)
    : m_lists(lists)
    , m_conKorlin(conKorlin)
    , m_dmColvarin(dmColvarin)
    , m_procAwbTerti(procAwbTerti)
    , m_statusRefresh(conKorlin, dmColvarin, procAwbTerti)
{ }

void ShipmentActions::requireDocuments() const
{
    if (!m_lists.hasDocuments())
        throw AppError(noDocumentsMessage);
}

void ShipmentActions::requireCurrentDocument() const
{
    if (m_lists.currentDocument() < 0)
        throw AppError(noDocumentsMessage);
}

DocumentKey ShipmentActions::prepareGeneration()
{
    requireCurrentDocument();
    const std::optional<DocumentKey> shown = m_lists.currentDocumentKey();
    // Re-reading the documents re-reads the current document's shipments too: another operator may have
    // generated one meanwhile. Every shipment row counts, also those the shipment grid's filter hides.
    m_lists.refreshDocuments();
    // A document no longer listed gives way to another row, which the operator did not choose.
    const std::optional<DocumentKey> key = m_lists.currentDocumentKey();
    if (!key || key != shown)
        throw AppError(noDocumentsMessage);
    if (m_lists.dsAwbTertiFan().rowCount() > 0)
        throw AppError(alreadyGeneratedMessage);
    return *key;
}

void ShipmentActions::generationDone()
{
    // The shipment is stored by now: a bare database error here would read as a failed generation.
    try {
        m_lists.refreshDocuments();
    } catch (const AppError& e) {
        throw AppError(generatedNotReReadMessage + e.message());
    }
}

QString ShipmentActions::downloadLabel()
{
    requireCurrentDocument();
    const TfProcAwbTerti::JournalDocument journalDocument(m_procAwbTerti,
                                                          m_lists.currentDocumentKey().value_or(DocumentKey()));
    m_lists.refreshShipments();
    if (m_lists.currentShipment() < 0)
        throw AppError(noShipmentMessage);
    return m_procAwbTerti.procAwbFanCourierAWBPdf(m_dmColvarin.courierAccount(),
                                                  m_lists.shipment(QStringLiteral("nr_awb")).toString());
}

QString ShipmentActions::noPdfViewerMessage(const QString& path)
{
    return QStringLiteral("Eticheta a fost salvata in ") + QDir::toNativeSeparators(path)
        + QStringLiteral(", dar nu exista un program care sa deschida fisiere PDF.");
}

JsonView ShipmentActions::awbJson() const
{
    const QVariant nrAwb = m_lists.shipment(QStringLiteral("nr_awb"));
    if (nrAwb.isNull())
        throw AppError(noAwbMessage);
    return { m_lists.shipment(QStringLiteral("json_awb")).toString(),
             QStringLiteral("Json AWB trimis. AWB = ") + nrAwb.toString() };
}

JsonView ShipmentActions::orderJson() const
{
    const QVariant idOrder = m_lists.shipment(QStringLiteral("id_order"));
    if (idOrder.isNull())
        throw AppError(noOrderMessage);
    return { m_lists.shipment(QStringLiteral("json_order")).toString(),
             QStringLiteral("Json comanda trimisa. Id comanda = ") + idOrder.toString() };
}

namespace {

// Deleted: by the courier's confirmation, or taken as such (cancelled there, or the operator dropped the record).
enum class Deletion { Confirmed, Done, Kept };

// One deletion at the courier. A lost answer leaves the record as it is and says so; a refusal may end with the
// operator dropping the record only; a busy courier did nothing, and its message says so.
template <typename Request, typename Gone>
Deletion deleteAtCourier(Request request, const QString& what, const QString& whatAsked, Gone alreadyGone,
                         const ShipmentActions::RefusalPrompt& onRefusal)
{
    try {
        return request() == QLatin1String("OK") ? Deletion::Confirmed : Deletion::Kept;
    } catch (const CourierBusyError&) {
        throw;
    } catch (const TransportError& e) {
        if (!e.requestSent())
            throw;
        throw AppError(e.message() + QLatin1Char('\n')
                       + QStringLiteral("Raspunsul FanCourier la stergerea %1 nu a ajuns: la FanCourier poate fi deja "
                                        "sters. Apasati din nou butonul de stergere.")
                             .arg(what));
    } catch (const CourierStatusError& e) {
        // A 401 is the token, not the record: nothing to ask about.
        const bool refused = e.statusCode() >= 400 && e.statusCode() < 500 && e.statusCode() != 401;
        if (!refused || !onRefusal)
            throw;
        if (alreadyGone())
            return Deletion::Done;
        const QString question = QStringLiteral("FanCourier refuza stergerea. Daca %1 nu mai exista la FanCourier, "
                                                "stergeti doar inregistrarea din program?")
                                     .arg(whatAsked);
        return onRefusal(e.message(), question) ? Deletion::Done : Deletion::Kept;
    }
}

} // namespace

bool ShipmentActions::orderCancelled(const QString& idOrder)
{
    QString content;
    try {
        content = m_procAwbTerti.procAwbFanCourierOrderStatus(m_dmColvarin.courierAccount(), idOrder).raspunsFan;
    } catch (const std::exception&) {
        // An order the courier cannot report on is the operator's to judge.
        return false;
    }
    const JsonRead json(content);
    const rapidjson::Value* events = json.find(QStringLiteral("data[0].events"));
    if (!events || !events->IsArray() || events->Empty())
        return false;
    return JsonRead::textOf(JsonRead::member(&(*events)[events->Size() - 1], QStringLiteral("id")))
        == QStringLiteral("4");
}

std::optional<QVariant> ShipmentActions::recordedOrder(const QString& nrAwb)
{
    const PgResult row = m_conKorlin.exec(QStringLiteral("select id_order from awb_terti_fan where nr_awb = :nr_awb ;"),
                                          { { QStringLiteral("nr_awb"), nrAwb } });
    if (row.rowCount() == 0)
        return std::nullopt;
    return row.isNull(0, 0) ? QVariant() : QVariant(row.text(0, 0));
}

void ShipmentActions::deleteShipment(const RefusalPrompt& onRefusal)
{
    requireCurrentDocument();
    const TfProcAwbTerti::JournalDocument journalDocument(m_procAwbTerti,
                                                          m_lists.currentDocumentKey().value_or(DocumentKey()));
    // The shipment the operator pressed the button on. The re-reads move the lists' current row wherever the
    // grids' filters let it go, so each step looks its row up by this number instead.
    const QVariant shown = m_lists.shipment(QStringLiteral("nr_awb"));
    m_lists.refreshShipments();
    if (shown.isNull() || m_lists.dsAwbTertiFan().rowCount() == 0)
        throw AppError(noAwbMessage);
    const QString nrAwb = shown.toString();
    std::optional<QVariant> idOrder = recordedOrder(nrAwb);
    if (!idOrder)
        throw AppError(awbNoLongerRecordedMessage(nrAwb));

    if (!idOrder->isNull()) {
        const QString id = idOrder->toString();
        const Deletion order = deleteAtCourier(
            [&] { return m_procAwbTerti.procAwbFanCourierDeleteOrder(m_dmColvarin.courierAccount(), id); },
            QStringLiteral("comenzii %1").arg(id), QStringLiteral("comanda %1").arg(id),
            [&] { return orderCancelled(id); }, onRefusal);
        if (order == Deletion::Kept)
            return;
        // Recorded before the AWB is touched: should its deletion fail, the next attempt must not ask the
        // courier to delete the order a second time.
        m_conKorlin.exec(QStringLiteral("update awb_terti_fan set id_order = null where nr_awb = :nr_awb ;"),
                         { { QStringLiteral("nr_awb"), nrAwb } });
        m_lists.refreshDocuments();
        idOrder = recordedOrder(nrAwb);
        // Only a deletion the courier confirmed is told as done there.
        if (!idOrder)
            throw AppError(awbNoLongerRecordedMessage(nrAwb, order == Deletion::Confirmed ? id : QString()));
    }

    if (idOrder->isNull()) {
        const Deletion awb = deleteAtCourier(
            [&] { return m_procAwbTerti.procAwbFanCourierDeleteAwb(m_dmColvarin.courierAccount(), nrAwb); },
            QStringLiteral("AWB-ului %1").arg(nrAwb), QStringLiteral("AWB-ul %1").arg(nrAwb), [] { return false; },
            onRefusal);
        if (awb != Deletion::Kept) {
            m_conKorlin.exec(QStringLiteral("delete from awb_terti_fan where nr_awb = :nr_awb ;"),
                             { { QStringLiteral("nr_awb"), nrAwb } });
            m_lists.refreshDocuments();
        }
    }
}

QString ShipmentActions::refreshAllStatuses(const StatusRefresh::Progress& progress, const PassDone& passDone,
                                            const StatusRefresh::BusyWait& busyWait)
{
    requireDocuments();
    const StatusRefresh::Outcome outcome = m_statusRefresh.refreshOpenShipments(progress, busyWait);
    // The batches before a stop are written: the grids show them.
    m_lists.refreshDocuments();
    // A pass the courier stopped is told too: what it did not ask about counts as not read.
    if (passDone && !outcome.cancelled)
        passDone(outcome);
    if (const QString stop = StatusRefresh::stopReport(outcome); !stop.isEmpty())
        throw AppError(stop);
    if (const QString failures = StatusRefresh::failureReport(outcome); !failures.isEmpty())
        throw AppError(failures);
    if (outcome.cancelled)
        return QStringLiteral("Preluarea statusurilor a fost oprita. Au fost preluate statusurile pentru %1 din %2 "
                              "AWB-uri.")
            .arg(outcome.refreshed)
            .arg(outcome.total);
    return statusesRefreshedMessage;
}

JsonView ShipmentActions::refreshCurrentStatus()
{
    requireCurrentDocument();
    const TfProcAwbTerti::JournalDocument journalDocument(m_procAwbTerti,
                                                          m_lists.currentDocumentKey().value_or(DocumentKey()));
    m_lists.refreshShipments();
    if (m_lists.currentShipment() < 0)
        throw AppError(noShipmentMessage);
    const QString nrAwb = m_lists.shipment(QStringLiteral("nr_awb")).toString();
    const QString answer = m_statusRefresh.refreshShipment(nrAwb, m_lists.shipment(QStringLiteral("id_order")));
    m_lists.refreshDocuments();
    return { answer, QStringLiteral("Status AWB ") + nrAwb };
}
