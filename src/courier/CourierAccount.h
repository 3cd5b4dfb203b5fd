#pragma once

#include <QString>

// The firm's courier account as every operation needs it: where the API is, who logs in, and for which client the
// shipments are booked and queried.
struct CourierAccount
{
    QString baseUrl;
    QString userName;
    QString password;
    QString clientId; // the courier client id of every shipment and query
};
