#pragma once

#include "PickupPreparation.h"
#include "PickupRecords.h"

#include "courier/FanTypes.h"

#include <QString>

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
// too, the message names what is left at the courier.
class PickupGeneration
{
public:
    PickupGeneration(TdmCon& dmCon, TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti);

    static const QString PgSQLIns_awb_terti_fan;
    static const QString lockDocumentSql;
    static const QString documentBusyMessage;
    static const QString dsAwbDocumentSql;

    GeneratedShipment generate(const DocumentKey& key, const PickupFormData& data);

private:
    // `orderMayExist`: the order request was sent but its answer lost, so the courier may hold an order unknown here.
    [[noreturn]] void undo(const QString& cause, const QString& nrAwb, const QString& idOrder, bool orderMayExist);
    void insertShipment(const DocumentKey& key, const GeneratedShipment& shipment);

    TdmCon& m_dmCon;
    TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_proc;
};
