#pragma once

#include <string>
#include <vector>

// One libcurl easy handle, so that its connection is reused from one request to the next.
class BareHttp
{
public:
    explicit BareHttp(const std::string& caFile);
    ~BareHttp();
    BareHttp(const BareHttp&) = delete;
    BareHttp& operator=(const BareHttp&) = delete;

    struct Reply
    {
        long status = 0;
        std::string body;
    };

    // Throws std::runtime_error when the transfer itself fails; any HTTP status is returned.
    Reply get(const std::string& url, const std::vector<std::string>& headers = {});
    Reply post(const std::string& url, const std::string& body, const std::vector<std::string>& headers = {});

private:
    Reply perform(const std::string& url, const std::vector<std::string>& headers);

    void* m_curl = nullptr; // CURL*
};
