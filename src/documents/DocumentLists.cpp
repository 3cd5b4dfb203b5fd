/*
 * Runs the document window's three queries on the business connection and tracks a current row in
 * two of them. search() sets the type and period parameters, then readDocuments() re-runs the list
 * and readDetails() re-reads positions and shipments for the current document, whose key
 * detailParams() supplies. Current rows follow their key fields across re-reads and fall back to
 * the first row. Each read emits its signal only once the new rows and current row are in place.
 */
#include "DocumentLists.h"

#include "core/AppError.h"
#include "db/PgConnection.h"
#include "widgets/RowKey.h"

// Line breaks as stored: "--'RepServ'" is a comment that ends its line.
const QString DocumentLists::dsRepServSql = QStringLiteral(
    "select doc.data_doc, doc.tip_doc, doc.nr_doc, doc.partener, doc.partener_punct_lucru, doc.data_anulare, "
    "doc.transport_nr, doc.data_livrare, doc.emitent, doc.magazie_sursa, doc.magazie_dest,\n"
    "awb_terti_fan.nr_awb as nr_awb_terti_fan, awb_terti_fan.id_order as nr_comanda_ridicare_terti_fan, "
    "awb_terti_fan.status_awb, awb_terti_fan.status_order, awb_terti_fan.data_finalizare_awb, "
    "awb_terti_fan.data_finalizare_order\n"
    "from doc\n"
    "left outer join (select distinct on (data_doc,tip_doc,nr_doc) data_doc, tip_doc, nr_doc, nr_awb, id_order, "
    "status_awb, status_order, data_finalizare_awb, data_finalizare_order\n"
    "from awb_terti_fan\n"
    "order by data_doc, tip_doc, nr_doc, data_ins_awb desc ) as awb_terti_fan on doc.data_doc = "
    "awb_terti_fan.data_doc and doc.tip_doc = awb_terti_fan.tip_doc and doc.nr_doc = awb_terti_fan.nr_doc\n"
    "where doc.tip_doc in (:pTipDoc1, :pTipDoc2) --'RepServ'\n"
    "and doc.data_doc between :pDataIncep and :pDataSf\n"
    "order by doc.data_doc, doc.nr_doc ;");

const QString DocumentLists::dsRepServPozSql = QStringLiteral(
    "select data_doc, tip_doc, nr_doc, scv, articol, cant, inf_aq, data_doc_initial, nr_doc_initial, activitate, "
    "detaliu_text, cine_confirma, detaliu_articol, awb, um\n"
    "from doc_poz\n"
    "where data_doc = :data_doc and tip_doc = :tip_doc and nr_doc = :nr_doc\n"
    "order by scv ;");

const QString DocumentLists::dsAwbTertiFanSql =
    QStringLiteral("select * from awb_terti_fan\n"
                   "where data_doc = :data_doc and tip_doc = :tip_doc and nr_doc = :nr_doc ;");

// Key fields by which the current row is found again after its list is re-read.
const QStringList DocumentLists::kDocumentKeyFields = { QStringLiteral("data_doc"), QStringLiteral("tip_doc"),
                                                        QStringLiteral("nr_doc") };
const QStringList DocumentLists::kShipmentKeyFields = { QStringLiteral("nr_awb") };

DocumentLists::DocumentLists(PgConnection& conKorlin, QObject* parent)
    : QObject(parent)
    , m_conKorlin(conKorlin)
{ }

// An unknown role gets both types invalid, and the statement's "in (NULL, NULL)" matches no row,
// so such a role lists nothing; a single-type role leaves pTipDoc2 NULL, so only its first type
// matches.
DocumentLists::DocumentTypes DocumentLists::documentTypesForRole(const QString& role)
{
    if (role == QLatin1String("AWB"))
        return { QStringLiteral("RepServ"), QStringLiteral("FactCI") };
    if (role == QLatin1String("AWB FactCI"))
        return { QStringLiteral("FactCI"), {} };
    if (role == QLatin1String("AWB RepServ"))
        return { QStringLiteral("RepServ"), {} };
    return {};
}

void DocumentLists::search(const QString& user, const QString& role, const QDate& dataIncep, const QDate& dataSf)
{
    // Thrown before any parameter changes, so the lists and their parameters stay as they were.
    if (role.isEmpty())
        throw AppError(QStringLiteral("Userul \"") + user
                       + QStringLiteral("\" nu are configurat rolul in aplicatie, contactati KORLIN."));
    const DocumentTypes types = documentTypesForRole(role);
    m_params.set(QStringLiteral("pTipDoc1"), types.pTipDoc1);
    m_params.set(QStringLiteral("pTipDoc2"), types.pTipDoc2);
    // An invalid date goes as NULL, and "between" with a NULL bound matches no row.
    m_params.set(QStringLiteral("pDataIncep"), dataIncep.isValid() ? QVariant(dataIncep) : QVariant());
    m_params.set(QStringLiteral("pDataSf"), dataSf.isValid() ? QVariant(dataSf) : QVariant());
    // Taken before the re-read so that the current shipment is kept only when the same document is
    // still current afterwards; otherwise the shipments start on their first row.
    const std::optional<DocumentKey> before = currentDocumentKey();
    readDocuments(true);
    readDetails(before.has_value() && before == currentDocumentKey());
}

void DocumentLists::refreshDocuments()
{
    // Before the first search there are no parameters to re-run.
    if (!isOpen())
        return;
    const std::optional<DocumentKey> before = currentDocumentKey();
    readDocuments(true);
    readDetails(before.has_value() && before == currentDocumentKey());
}

void DocumentLists::refreshPositions()
{
    if (m_positions.isValid())
        readPositions();
}

void DocumentLists::refreshShipments()
{
    if (m_shipments.isValid())
        readShipments(true);
}

void DocumentLists::setCurrentDocument(int row)
{
    // -1 passes the guard; with no current document the detail parameters stay unset and both
    // detail lists come back empty.
    if (row == m_currentDocument || row < -1 || row >= m_documents.rowCount() || !isOpen())
        return;
    m_currentDocument = row;
    // A newly chosen document always starts on its first shipment.
    readDetails(false);
    Q_EMIT currentDocumentChanged(row);
}

void DocumentLists::setCurrentShipment(int row)
{
    if (row == m_currentShipment || row < -1 || row >= m_shipments.rowCount())
        return;
    m_currentShipment = row;
    Q_EMIT currentShipmentChanged(row);
}

std::optional<DocumentKey> DocumentLists::currentDocumentKey() const
{
    if (m_currentDocument < 0)
        return std::nullopt;
    return DocumentKey { document(QStringLiteral("data_doc")).toDate(), document(QStringLiteral("tip_doc")).toString(),
                         document(QStringLiteral("nr_doc")).toString() };
}

QVariant DocumentLists::document(const QString& field) const
{
    if (m_currentDocument < 0 || m_currentDocument >= m_documents.rowCount())
        return {};
    return m_documents.value(m_currentDocument, field);
}

QVariant DocumentLists::shipment(const QString& field) const
{
    if (m_currentShipment < 0 || m_currentShipment >= m_shipments.rowCount())
        return {};
    return m_shipments.value(m_currentShipment, field);
}

SqlParams DocumentLists::detailParams() const
{
    SqlParams params;
    // Without a current document nothing is set, so each :name goes as NULL and the detail queries
    // return no rows.
    if (const std::optional<DocumentKey> key = currentDocumentKey()) {
        params.set(QStringLiteral("data_doc"), key->dataDoc);
        params.set(QStringLiteral("tip_doc"), key->tipDoc);
        params.set(QStringLiteral("nr_doc"), key->nrDoc);
    }
    return params;
}

void DocumentLists::readDocuments(bool keepCurrent)
{
    // Read from the old result before it is replaced: if document (date, type, 17) was row 3 and
    // is row 1 after the re-read, row 1 becomes current; if it is gone, row 0, or -1 for an empty
    // list.
    const RowKey key = keepCurrent ? rowKey(m_documents, m_currentDocument, kDocumentKeyFields) : RowKey();
    PgResult result = m_conKorlin.exec(dsRepServSql, m_params);
    const int row = findRowByKey(result, kDocumentKeyFields, key);
    // Assigned only after exec() returned, so a query that throws leaves the previous rows and
    // current row in place.
    m_documents = result;
    m_currentDocument = row >= 0 ? row : (result.rowCount() > 0 ? 0 : -1);
    Q_EMIT documentsChanged();
}

void DocumentLists::readDetails(bool keepCurrentShipment)
{
    readPositions();
    readShipments(keepCurrentShipment);
}

void DocumentLists::readPositions()
{
    m_positions = m_conKorlin.exec(dsRepServPozSql, detailParams());
    Q_EMIT positionsChanged();
}

void DocumentLists::readShipments(bool keepCurrent)
{
    const RowKey key = keepCurrent ? rowKey(m_shipments, m_currentShipment, kShipmentKeyFields) : RowKey();
    PgResult result = m_conKorlin.exec(dsAwbTertiFanSql, detailParams());
    const int row = findRowByKey(result, kShipmentKeyFields, key);
    m_shipments = result;
    m_currentShipment = row >= 0 ? row : (result.rowCount() > 0 ? 0 : -1);
    Q_EMIT shipmentsChanged();
    // Emitted after every re-read, even when the row number is unchanged, unlike
    // setCurrentShipment(), which skips an unchanged row.
    Q_EMIT currentShipmentChanged(m_currentShipment);
}
