/*
 * Wraps one libcurl easy handle. The constructor sets the options shared by every request; get and
 * post set the method, and perform sets the URL, the headers and the reply buffer and then runs
 * the transfer. Transport failures become exceptions, while any HTTP status is returned to the
 * caller.
 */
#include "BareHttp.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace {

// Returning the full size tells libcurl that every byte was taken; returning any other count would
// abort the transfer.
size_t append(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

} // namespace

BareHttp::BareHttp(const std::string& caFile)
    : m_curl(curl_easy_init())
{
    if (!m_curl)
        throw std::runtime_error("curl_easy_init failed");
    curl_easy_setopt(m_curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(m_curl, CURLOPT_CAINFO, caFile.c_str());
    // Stops libcurl from using signals, which is needed when the handle runs on a worker thread
    // such as RowWatch's.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &append);
}

BareHttp::~BareHttp()
{
    curl_easy_cleanup(m_curl);
}

BareHttp::Reply BareHttp::get(const std::string& url, const std::vector<std::string>& headers)
{
    curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
    return perform(url, headers);
}

BareHttp::Reply BareHttp::post(const std::string& url, const std::string& body, const std::vector<std::string>& headers)
{
    curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so body must stay alive until perform returns, which holds
    // for the duration of this call.
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    return perform(url, headers);
}

BareHttp::Reply BareHttp::perform(const std::string& url, const std::vector<std::string>& headers)
{
    curl_slist* list = nullptr;
    for (const std::string& header : headers)
        list = curl_slist_append(list, header.c_str());
    // Frees the header list on both the normal return and the throw below.
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> owned(list, curl_slist_free_all);
    Reply reply;
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &reply.body);
    const CURLcode code = curl_easy_perform(m_curl);
    // Cleared before any throw or return, so the handle does not keep pointing at the list the
    // unique_ptr is about to free.
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
    if (code != CURLE_OK)
        throw std::runtime_error(std::string("HTTP request failed: ") + curl_easy_strerror(code) + " (" + url + ")");
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}
