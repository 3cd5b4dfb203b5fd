#pragma once

#include "Exchange.h"
#include "SimState.h"

namespace sim {

// Finds the route, checks method and bearer token, then lets the route answer.
class CourierApi
{
public:
    explicit CourierApi(SimState& state)
        : m_state(state)
    { }

    Reply handle(const Incoming& request);

private:
    bool authorised(const Incoming& request) const;

    SimState& m_state;
};

} // namespace sim
