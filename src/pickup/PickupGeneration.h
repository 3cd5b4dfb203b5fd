#pragma once

#include "PickupPreparation.h"
#include "PickupRecords.h"

#include "courier/FanTypes.h"
#include "db/GenerationLock.h"

#include <QString>

#include <exception>
#include <optional>

class TdmCon;
class TdmColvarin;
class TfProcAwbTerti;

// The courier requests, filled from the working records.
TFanAwb buildAwbRequest(const AwbTertiRecord& record, const QString& clientId);
TFanOrder buildOrderRequest(const AwbTertiRecord& record, const OrderRecord& order, const QString& awbNumber,
                            const QString& clientId);

// What the courier returned and what was sent to it, as stored in awb_terti_fan.
struct GeneratedShipment
{
    QString nrAwb;
    QString idOrder;
    QString jsonAwb;
    QString jsonOrder;
};

// Books the AWB and its pickup order at the courier and records both against the document. Either the row is
// stored, or what was created at the courier is deleted again and the failure raised; when that deletion fails
// too, the message names what is left at the courier. When nobody can tell whether the row was stored (the commit's
// answer was lost and its transaction's fate cannot be learnt), nothing is deleted and the message names the AWB and
// the order.
class PickupGeneration
{
public:
    PickupGeneration(TdmCon& dmCon, TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti);

    static const QString PgSQLIns_awb_terti_fan;
    static constexpr int kGenerationLockClass = GenerationLock::kLockClass;
    static const QString lockDocumentSql;
    static const QString documentBusyMessage;
    static const QString dsAwbDocumentSql;
    static const QString transactionIdSql;
    static const QString transactionStatusSql;
    static const QString idleLimitSql;
    // How long a commit whose answer was lost and that still runs on the server is waited for, and how often its
    // transaction is asked about.
    static constexpr int kCommitWaitMs = 30000;
    static constexpr int kCommitPollMs = 500;

    GeneratedShipment generate(const DocumentKey& key, const PickupFormData& data);

private:
    // `orderWarning`, when not empty, tells of an order the courier may hold although its id is unknown here.
    [[noreturn]] void undo(const QString& cause, const QString& nrAwb, const QString& idOrder,
                           const QString& orderWarning);
    // The warning for an order request that went out without a usable answer; empty for any other failure.
    static QString orderWarning(const std::exception& e, const QString& nrAwb);
    // Whether the transaction `txid` committed, asked on a new session and waited for while it still runs. When
    // that cannot be told, fails with the message that names the AWB and the order to look for.
    bool savedAfterLostCommit(const GeneratedShipment& shipment, std::optional<qint64> txid);
    // How long the generation's transaction may sit idle on the server: just above its longest courier wait.
    qint64 idleLimitMs() const;
    void insertShipment(const DocumentKey& key, const GeneratedShipment& shipment);

    TdmCon& m_dmCon;
    TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_proc;
};
