#pragma once

#include <QList>
#include <QString>

#include <array>

// The two request documents of the courier. Member names and their order are the JSON members and their
// order: do not rename or reorder.

struct TFanPackages
{
    qint32 parcel = 0;
    qint32 envelope = 0;
};

struct TFanDimensions
{
    qint32 length = 0;
    qint32 height = 0;
    qint32 width = 0;
};

struct TFanOptions
{
    QString id;
};

struct TFanInfo
{
    QString service;
    QString bank;
    QString bankAccount;
    TFanPackages packages;
    double weight = 0;
    QString cod;
    double declaredValue = 0;
    QString payment;
    QString refund;
    QString returnPayment;
    QString observation;
    QString content;
    TFanDimensions dimensions;
    QString costCenter;
    QList<TFanOptions> options;
    QString uitCode;
};

struct TFanAddress
{
    QString county;
    QString locality;
    QString street;
    QString streetNo;
    QString zipCode;
    QString building;
    QString entrance;
    QString floor;
    QString apartment;
    QString pickupLocation;
};

struct TFanPerson
{
    QString name;
    QString phone;
    QString contactPerson;
    QString secondaryPhone;
    QString email;
    TFanAddress address;
};

struct TFanShipments
{
    TFanInfo info;
    TFanPerson sender;
    TFanPerson recipient;
};

struct TFanAwb
{
    QString clientId;
    std::array<TFanShipments, 1> shipments;
};

struct TFanPickupHours
{
    QString first;
    QString second;
};

struct TFanOrderInfo
{
    QString awbNumber;
    TFanPackages packages;
    double weight = 0;
    TFanDimensions dimensions;
    QString orderType;
    QString pickupDate;
    TFanPickupHours pickupHours;
    QString observations;
};

struct TFanOrder
{
    TFanOrderInfo info;
    QString clientId;
    TFanPerson sender;
    TFanPerson recipient;
};

// Goes with the request records; it holds nothing and does nothing of its own.
class TdmJsonTypesFanCourier
{ };

// Compact JSON of the request documents: every member present, in declaration order.
// A weight or declared value that is not a finite number raises AppError.
QString serializeFanAwb(const TFanAwb& awb);
QString serializeFanOrder(const TFanOrder& order);

// At most 15 significant digits, no trailing zeros, exponent only below 1e-4 or from 1e15 up.
QString formatJsonNumber(double value);
// A JSON string literal, quotes included.
QString quoteJsonString(const QString& text);
