#pragma once

#include "core/DocumentKey.h"
#include "db/PgResult.h"
#include "db/SqlParams.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <optional>

class PgConnection;

// The document window's three lists: the documents of a period (dsRepServ) with their latest shipment, and for the
// current document its positions (dsRepServPoz) and its shipments (dsAwbTertiFan). The details always follow the
// current document. Closed (invalid results) until the first search.
class DocumentLists : public QObject
{
    Q_OBJECT

public:
    explicit DocumentLists(PgConnection& conKorlin, QObject* parent = nullptr);

    static const QString dsRepServSql;
    static const QString dsRepServPozSql;
    static const QString dsAwbTertiFanSql;
    static const QStringList kDocumentKeyFields;
    static const QStringList kShipmentKeyFields;

    struct DocumentTypes
    {
        QVariant pTipDoc1; // invalid: not assigned (NULL)
        QVariant pTipDoc2;
    };
    // The document types an application role may list; exact, case-sensitive comparison.
    static DocumentTypes documentTypesForRole(const QString& role);

    // The search without the token renewal: the empty-role message, then the parameters and the lists
    // opened or re-run. A database failure ends it; lists already re-read keep their new rows.
    void search(const QString& user, const QString& role, const QDate& dataIncep, const QDate& dataSf);

    // Re-runs a list with its current parameters, the current row staying on the same key where it is still
    // listed (else the first row). Re-reading the documents re-reads both details. Nothing happens to a list that
    // is not open.
    void refreshDocuments();
    void refreshPositions();
    void refreshShipments();

    bool isOpen() const { return m_documents.isValid(); }
    bool isShipmentListOpen() const { return m_shipments.isValid(); }
    const PgResult& dsRepServ() const { return m_documents; }
    const PgResult& dsRepServPoz() const { return m_positions; }
    const PgResult& dsAwbTertiFan() const { return m_shipments; }

    bool hasDocuments() const { return m_documents.rowCount() > 0; }
    // Rows of dsRepServ() and dsAwbTertiFan(); -1 when the list has no current row.
    int currentDocument() const { return m_currentDocument; }
    int currentShipment() const { return m_currentShipment; }
    // Makes a document current and re-reads its positions and shipments; the same row again changes nothing.
    // -1 leaves no document current, and the details empty.
    void setCurrentDocument(int row);
    // -1 leaves no shipment current.
    void setCurrentShipment(int row);

    std::optional<DocumentKey> currentDocumentKey() const;
    // A field of the current document or shipment, typed; invalid for NULL or without a current row.
    QVariant document(const QString& field) const;
    QVariant shipment(const QString& field) const;

Q_SIGNALS:
    // Each after its list got new rows (and its current row was set).
    void documentsChanged();
    void positionsChanged();
    void shipmentsChanged();
    // A document made current by setCurrentDocument(), after its details were read.
    void currentDocumentChanged(int row);
    void currentShipmentChanged(int row);

private:
    SqlParams detailParams() const;
    void readDocuments(bool keepCurrent);
    void readDetails(bool keepCurrentShipment);
    void readPositions();
    void readShipments(bool keepCurrent);

    PgConnection& m_conKorlin;
    SqlParams m_params;
    PgResult m_documents;
    PgResult m_positions;
    PgResult m_shipments;
    int m_currentDocument = -1;
    int m_currentShipment = -1;
};
