#pragma once

#include "courier/FanTypes.h"

#include <QDate>

// The smallest AWB and pickup order the courier books, for tests that need a shipment at the simulator. The
// simulator reads a course from the recipient's name; an order placed for an AWB follows that AWB's course.
inline QString smallAwbJson(const QString& clientId, const QString& recipient = QStringLiteral("Service Colvarin"))
{
    TFanAwb awb;
    awb.clientId = clientId;
    TFanShipments& shipment = awb.shipments[0];
    shipment.info.service = QStringLiteral("Standard");
    shipment.info.packages.parcel = 1;
    shipment.info.weight = 1;
    shipment.recipient.name = recipient;
    shipment.recipient.phone = QStringLiteral("0744000222");
    shipment.recipient.address.county = QStringLiteral("Bucuresti");
    shipment.recipient.address.locality = QStringLiteral("Bucuresti");
    return serializeFanAwb(awb);
}

inline QString smallOrderJson(const QString& clientId, const QDate& pickupDate = QDate::currentDate().addDays(1),
                              const QString& awbNumber = {})
{
    TFanOrder order;
    order.clientId = clientId;
    order.info.awbNumber = awbNumber;
    order.info.packages.parcel = 1;
    order.info.weight = 1;
    order.info.orderType = QStringLiteral("Standard");
    order.info.pickupDate = pickupDate.toString(QStringLiteral("yyyy-MM-dd"));
    order.info.pickupHours = { QStringLiteral("09:00"), QStringLiteral("16:00") };
    return serializeFanOrder(order);
}
