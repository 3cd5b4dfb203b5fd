#include "ShipmentActions.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgConnection.h"

const QString ShipmentActions::noDocumentsMessage = QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\"");
const QString ShipmentActions::noShipmentMessage = QStringLiteral("Nu aveti inregistrari.");
const QString ShipmentActions::alreadyGeneratedMessage =
    QStringLiteral("Fisa de service are deja AWB si comanda ridicare generata");
const QString ShipmentActions::generatedMessage = QStringLiteral("S-a generat AWB si comanda ridicare");
const QString ShipmentActions::noAwbMessage = QStringLiteral("Nu aveti AWB generat");
const QString ShipmentActions::noOrderMessage = QStringLiteral("Nu aveti comanda de ridicare generata");
const QString ShipmentActions::statusesRefreshedMessage = QStringLiteral("Statusurile au fost preluate");

// The shipment list is writable for the lifetime of one of these, however the action ends.
class ShipmentActions::WriteScope
{
public:
    explicit WriteScope(ShipmentActions& actions)
        : m_actions(actions)
    {
        m_actions.m_shipmentListWritable = true;
    }
    ~WriteScope() { m_actions.m_shipmentListWritable = false; }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

private:
    ShipmentActions& m_actions;
};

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

DocumentKey ShipmentActions::prepareGeneration()
{
    requireDocuments();
    // Re-reading the documents re-reads the current document's shipments too: another operator may have
    // generated one meanwhile.
    m_lists.refreshDocuments();
    const std::optional<DocumentKey> key = m_lists.currentDocumentKey();
    if (!key)
        throw AppError(noDocumentsMessage);
    if (m_lists.dsAwbTertiFan().rowCount() > 0)
        throw AppError(alreadyGeneratedMessage);
    return *key;
}

void ShipmentActions::generationDone()
{
    m_lists.refreshDocuments();
}

QString ShipmentActions::downloadLabel()
{
    requireDocuments();
    m_lists.refreshShipments();
    if (m_lists.currentShipment() < 0)
        throw AppError(noShipmentMessage);
    return m_procAwbTerti.procAwbFanCourierAWBPdf(m_dmColvarin.glBaseUrl, m_dmColvarin.glUserFan,
                                                  m_dmColvarin.glPassFan, m_dmColvarin.glClientIdOcazional,
                                                  m_lists.shipment(QStringLiteral("nr_awb")).toString());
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

void ShipmentActions::deleteShipment()
{
    requireDocuments();
    m_lists.refreshShipments();
    if (m_lists.currentShipment() < 0)
        throw AppError(noAwbMessage);

    const WriteScope writable(*this);
    const QVariant idOrder = m_lists.shipment(QStringLiteral("id_order"));
    if (!idOrder.isNull()) {
        const QString nrAwb = m_lists.shipment(QStringLiteral("nr_awb")).toString();
        const QString answer = m_procAwbTerti.procAwbFanCourierDeleteOrder(
            m_dmColvarin.glBaseUrl, m_dmColvarin.glUserFan, m_dmColvarin.glPassFan, m_dmColvarin.glClientIdOcazional,
            idOrder.toString());
        if (answer == QLatin1String("OK")) {
            // Recorded before the AWB is touched: should its deletion fail, the next attempt must not ask the
            // courier to delete the order a second time.
            m_conKorlin.exec(QStringLiteral("update awb_terti_fan set id_order = null where nr_awb = :nr_awb ;"),
                             { { QStringLiteral("nr_awb"), nrAwb } });
            m_lists.refreshDocuments();
        }
    }

    const QVariant nrAwb = m_lists.shipment(QStringLiteral("nr_awb"));
    if (m_lists.shipment(QStringLiteral("id_order")).isNull() && !nrAwb.isNull()) {
        const QString answer = m_procAwbTerti.procAwbFanCourierDeleteAwb(
            m_dmColvarin.glBaseUrl, m_dmColvarin.glUserFan, m_dmColvarin.glPassFan, m_dmColvarin.glClientIdOcazional,
            nrAwb.toString());
        if (answer == QLatin1String("OK")) {
            m_conKorlin.exec(QStringLiteral("delete from awb_terti_fan where nr_awb = :nr_awb ;"),
                             { { QStringLiteral("nr_awb"), nrAwb.toString() } });
            m_lists.refreshDocuments();
        }
    }
}

QString ShipmentActions::refreshAllStatuses(const StatusRefresh::Progress& progress)
{
    requireDocuments();
    const StatusRefresh::Outcome outcome = m_statusRefresh.refreshOpenShipments(progress);
    m_lists.refreshDocuments();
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
    requireDocuments();
    m_lists.refreshShipments();
    if (m_lists.currentShipment() < 0)
        throw AppError(noShipmentMessage);
    const QString nrAwb = m_lists.shipment(QStringLiteral("nr_awb")).toString();
    QString answer;
    {
        const WriteScope writable(*this);
        answer = m_statusRefresh.refreshShipment(nrAwb, m_lists.shipment(QStringLiteral("id_order")));
    }
    m_lists.refreshDocuments();
    return { answer, QStringLiteral("Status AWB ") + nrAwb };
}
