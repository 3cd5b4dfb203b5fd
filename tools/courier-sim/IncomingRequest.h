#pragma once

#include "Exchange.h"

namespace httplib {
struct Request;
}

namespace sim {

// Copies what the routes and the log need out of the HTTP library's request.
Incoming toIncoming(const httplib::Request& request);

} // namespace sim
