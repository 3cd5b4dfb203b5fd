#pragma once

#include "Exchange.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace sim {

// Every non-control request in arrival order, and the client connections they came on.
class RequestLog
{
public:
    void add(const Incoming& request);
    void clear();
    // changesOnly: the requests that may change something (not GET, not the login).
    std::string json(bool changesOnly = false) const;
    std::size_t connections() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Incoming> m_requests;
    std::set<std::string> m_connections;
};

} // namespace sim
