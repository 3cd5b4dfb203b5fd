#pragma once

#include "UrlForm.h"

#include <string>
#include <string_view>

namespace sim {

// One request as the routes see it, independent of the HTTP library.
struct Incoming
{
    std::string method;
    std::string path;
    std::string query; // raw, exactly as received
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    FormFields queryFields;
    FormFields formFields; // x-www-form-urlencoded or multipart body
    std::string remoteAddr;
    int remotePort = 0;
    long long receivedMs = 0; // wall clock, milliseconds since the epoch

    std::string header(std::string_view name) const;
};

struct Reply
{
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

inline Reply jsonReply(int status, std::string body)
{
    return Reply { status, "application/json", std::move(body) };
}

} // namespace sim
