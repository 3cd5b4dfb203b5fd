/*
 * Dispatches courier API requests through a fixed table of path, method, handler and
 * authentication kind. When the path matches but the method does not, that method is remembered so
 * a later 405 can list what the path supports. Only a full match checks the bearer token and calls
 * the handler with the shared state.
 */
#include "CourierApi.h"

#include "ErrorBodies.h"
#include "Routes.h"
#include "ScriptQueue.h"

#include <array>

namespace sim {

namespace {

// None needs no token; Plain and WithStatus both need one and differ only in whether the 401 body
// carries "status":"error".
enum class Auth { None, Plain, WithStatus };

struct Route
{
    const char* path;
    const char* method;
    Reply (*handler)(SimState&, const Incoming&);
    Auth auth;
};

constexpr std::array kRoutes {
    Route { "/login", "POST", loginRoute, Auth::None },
    Route { "/intern-awb", "POST", internAwbRoute, Auth::WithStatus },
    Route { "/awb", "DELETE", deleteAwbRoute, Auth::WithStatus },
    Route { "/awb/label", "GET", labelRoute, Auth::WithStatus },
    Route { "/order", "POST", createOrderRoute, Auth::Plain },
    Route { "/order", "DELETE", deleteOrderRoute, Auth::Plain },
    Route { "/reports/awb/tracking", "GET", awbTrackingRoute, Auth::Plain },
    Route { "/reports/orders/tracking", "GET", orderTrackingRoute, Auth::Plain },
    Route { "/reports/awb-events", "GET", awbEventsRoute, Auth::Plain },
    Route { "/reports/awb", "GET", awbListRoute, Auth::Plain },
    Route { "/reports/orders", "GET", orderListRoute, Auth::Plain },
};

} // namespace

bool CourierApi::authorised(const Incoming& request) const
{
    // Only the header counts: a token in the query string is refused like the real service does.
    static const std::string kScheme = "Bearer ";
    const std::string header = request.header("Authorization");
    // The scheme must match case and spacing exactly, so a header such as "bearer abc" fails here.
    if (header.compare(0, kScheme.size(), kScheme) != 0)
        return false;
    return m_state.tokenValid(header.substr(kScheme.size()));
}

Reply CourierApi::handle(const Incoming& request)
{
    const std::string path = normalisedPath(request.path);
    // HEAD is answered like GET, without a body.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    std::string allowed;
    for (const Route& route : kRoutes) {
        if (path != route.path)
            continue;
        if (method != route.method) {
            // For PUT /order this collects "POST, DELETE", in table order.
            allowed += allowed.empty() ? route.method : std::string(", ") + route.method;
            continue;
        }
        // The token is checked only after path and method match, so a wrong method on a protected
        // path gets 405, not 401.
        if (route.auth != Auth::None && !authorised(request))
            return unauthenticated(route.auth == Auth::WithStatus);
        return route.handler(m_state, request);
    }
    // The 405 message names the method as it was sent, so a HEAD on a path without GET is reported
    // as HEAD.
    return allowed.empty() ? notFound() : methodNotAllowed(request.method, allowed);
}

} // namespace sim
