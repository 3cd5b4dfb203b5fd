#include "IncomingRequest.h"

#include <chrono>

#include <httplib.h>

namespace sim {

namespace {

// The library adds these to the request headers itself; the client never sent them.
bool addedByLibrary(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

bool sameName(const std::string& a, const std::string& b)
{
    const httplib::detail::ci less;
    return !less(a, b) && !less(b, a);
}

} // namespace

Incoming toIncoming(const httplib::Request& request)
{
    Incoming incoming;
    incoming.method = request.method;
    incoming.path = request.path;
    const std::size_t mark = request.target.find('?');
    if (mark != std::string::npos)
        incoming.query = request.target.substr(mark + 1);
    incoming.queryFields = parseUrlEncoded(incoming.query);
    for (const auto& [name, value] : request.headers) {
        if (addedByLibrary(name))
            continue;
        // Repeated headers are folded into one, as HTTP allows.
        if (!incoming.headers.empty() && sameName(incoming.headers.back().first, name))
            incoming.headers.back().second += ", " + value;
        else
            incoming.headers.emplace_back(name, value);
    }
    incoming.body = request.body;
    const std::string contentType = request.get_header_value("Content-Type");
    if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
        incoming.formFields = parseUrlEncoded(request.body);
    } else if (request.is_multipart_form_data()) {
        // The library consumes a multipart body while parsing it; the log gets the fields in form encoding.
        std::string rebuilt;
        for (const auto& [name, part] : request.files) {
            incoming.formFields.emplace_back(name, part.content);
            if (!rebuilt.empty())
                rebuilt += '&';
            rebuilt += httplib::detail::encode_query_param(name);
            rebuilt += '=';
            rebuilt += httplib::detail::encode_query_param(part.content);
        }
        incoming.body = rebuilt;
    }
    incoming.remoteAddr = request.remote_addr;
    incoming.remotePort = request.remote_port;
    incoming.receivedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return incoming;
}

} // namespace sim
