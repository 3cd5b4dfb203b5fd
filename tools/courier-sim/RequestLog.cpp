/*
 * Records every courier request it is given and reports them as JSON. All members share one mutex,
 * so add, clear, connections and json can be called from any worker thread. Connections are
 * counted by remote address and port, so the requests of one kept-alive connection count once.
 */
#include "RequestLog.h"

#include "Base64.h"
#include "Json.h"
#include "ScriptQueue.h"

namespace sim {

void RequestLog::add(const Incoming& request)
{
    std::lock_guard lock(m_mutex);
    // The whole request is stored.
    m_requests.push_back(request);
    // Adding to a set ignores a key that is already there, so repeated requests from one address
    // and port add nothing.
    m_connections.insert(request.remoteAddr + ":" + std::to_string(request.remotePort));
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_connections.clear();
}

std::size_t RequestLog::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

std::string RequestLog::json(bool changesOnly) const
{
    // The lock is held while the whole output is written, so an add made during the call waits and
    // shows up in the next call.
    std::lock_guard lock(m_mutex);
    return writeJson([&](JsonWriter& w) {
        w.StartArray();
        for (const Incoming& request : m_requests) {
            // The path is normalised before comparing, so every form of the login path that
            // normalisedPath maps to "/login" is also left out.
            if (changesOnly && (request.method == "GET" || normalisedPath(request.path) == "/login"))
                continue;
            w.StartObject();
            w.Key("method");
            w.String(request.method);
            w.Key("path");
            w.String(request.path);
            w.Key("query");
            w.String(request.query);
            w.Key("headers");
            w.StartObject();
            for (const auto& [name, value] : request.headers) {
                writeKey(w, name);
                w.String(value);
            }
            w.EndObject();
            w.Key("body");
            w.String(request.body);
            // The body may be binary or not UTF-8; this copy is exact.
            w.Key("bodyBase64");
            w.String(base64Encode(request.body));
            w.Key("remote_addr");
            w.String(request.remoteAddr);
            w.Key("remote_port");
            w.Int(request.remotePort);
            w.Key("time_ms");
            w.Int64(request.receivedMs);
            w.EndObject();
        }
        w.EndArray();
    });
}

} // namespace sim
