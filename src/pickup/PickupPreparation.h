#pragma once

#include "PickupRecords.h"

#include "core/DocumentKey.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class TdmCon;
class TdmColvarin;

// What the pickup form shows. A record without a value is closed: the preparation stopped before opening it.
// The two service lists are read once per run and kept; the rest is rebuilt at every show.
struct PickupFormData
{
    QString docCaption;
    std::optional<AwbTertiRecord> dsMemAwbTerti;
    std::optional<OrderRecord> dsMemOrder;
    QStringList awbServiceTypes;
    QStringList orderServiceTypes;
    QStringList payerOptions;
};

// Fills the pickup form for one document from the document, its partner's address, the firm's working point,
// the document's gross weight and the courier's service types.
class PickupPreparation
{
public:
    PickupPreparation(TdmCon& dmCon, TdmColvarin& dmColvarin);

    static const QString dsDocSql;
    static const QString dsDocAdrPartenerSql;
    static const QString dsEuPunctLucruSql;
    static const QString dsFcTipServiciuSql;
    static const QString dsTotalGreutateSql;

    // Raises AppError when it has to stop (a query failed, or company "arvela" has no recipient name for the
    // document type); whatever was prepared before that point stays in `data`.
    void prepare(const DocumentKey& key, PickupFormData& data,
                 const QDateTime& now = QDateTime::currentDateTime()) const;

    // The sender name of a private person: the partner's name up to its first "(", trimmed.
    static QString privatePersonName(const QString& partener);
    static QString documentCaption(const DocumentKey& key);

private:
    // The steps of prepare(), in its order.
    AwbTertiRecord& prepareSender(const DocumentKey& key, PickupFormData& data) const;
    void prepareRecipient(const DocumentKey& key, AwbTertiRecord& awb) const;
    void prepareParcel(const DocumentKey& key, PickupFormData& data, AwbTertiRecord& awb) const;
    static void prepareOrder(PickupFormData& data, const QDateTime& now);

    TdmCon& m_dmCon;
    TdmColvarin& m_dmColvarin;
};
