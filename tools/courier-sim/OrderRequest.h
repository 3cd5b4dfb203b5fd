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
};

struct OrderRequestCheck
{
    FieldErrors errors; // non-empty: refused with 422
    PickupOrder order;
};

// Reads a /order body; unknown members such as "sender" are ignored.
OrderRequestCheck checkOrderRequest(const std::string& body, const std::string& accountClientId);

} // namespace sim
