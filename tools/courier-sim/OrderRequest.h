#pragma once

#include "ErrorBodies.h"

#include <string>

namespace sim {

struct PickupOrder
{
    std::string awbNumber;
    std::string orderType;
    std::string pickupDate;
    std::string firstHour;
    std::string secondHour;
    // Kept for the day's listing only.
    std::string senderName;
    int parcels = 0;
    int envelopes = 0;
    double weight = 0;
};

struct OrderRequestCheck
{
    FieldErrors errors; // non-empty: refused with 422
    PickupOrder order;
};

// Reads a /order body; of the "sender" block only the name is kept, other unknown members are ignored.
OrderRequestCheck checkOrderRequest(const std::string& body, const std::string& accountClientId);

} // namespace sim
