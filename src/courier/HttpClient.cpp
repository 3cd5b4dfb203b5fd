#include "HttpClient.h"

#include "core/AppError.h"

#include <QFile>

#include <curl/curl.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

struct CurlDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

void ensureCurlInitialised()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw AppError(QStringLiteral("REST request failed: ") + QString::fromUtf8(curl_easy_strerror(result)));
}

TransportError transportError(const QString& detail, bool requestSent = false)
{
    return TransportError(QStringLiteral("REST request failed: ") + detail, requestSent);
}

// The easy handle, made at the first request: a run that never calls the courier never starts libcurl.
class LazyCurlHandle
{
public:
    CURL* get()
    {
        if (m_handle)
            return m_handle.get();
        ensureCurlInitialised();
        m_handle.reset(curl_easy_init());
        if (!m_handle)
            throw transportError(QStringLiteral("libcurl nu a putut fi initializat"));
        // The cookie engine is switched on once, for the handle's life. The handle is never reset: libcurl 7.88
        // drops the list that this option builds on every reset without freeing it, a leak per request.
        curl_easy_setopt(m_handle.get(), CURLOPT_COOKIEFILE, "");
        return m_handle.get();
    }

private:
    CurlPtr m_handle;
};

SlistPtr headerList(const QList<QByteArray>& lines)
{
    SlistPtr headers;
    auto appendHeader = [&headers](const char* line) {
        curl_slist* grown = curl_slist_append(headers.get(), line);
        if (!grown)
            throw transportError(QStringLiteral("memorie insuficienta"));
        (void)headers.release();
        headers.reset(grown);
    };
    for (const QByteArray& line : lines) {
        // A value carrying a line break would smuggle extra headers into the request.
        if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
            throw transportError(QStringLiteral("antet HTTP invalid (contine caractere de control)"));
        appendHeader(line.constData());
    }
    // Large bodies would otherwise wait for a "100 Continue" that not every server sends.
    appendHeader("Expect:");
    return headers;
}

} // namespace

QByteArray headerValue(const QList<QByteArray>& headerLines, const QByteArray& name)
{
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

struct HttpClient::Private
{
    LazyCurlHandle handle;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // State of the transfer in progress.
    HttpReply reply;
    qint64 maxBodyBytes = 0;
    int readTimeoutMs = 0;
    int requestTimeoutMs = 0;
    bool bodyTooLarge = false;
    bool connected = false;
    bool readTimedOut = false;
    bool overran = false;
    const std::atomic_bool* abandon = nullptr;
    curl_off_t lastUploaded = 0;
    Clock::time_point started;
    Clock::time_point lastActivity;

    void resetTransfer(const HttpOptions& options)
    {
        reply = HttpReply();
        maxBodyBytes = options.maxBodyBytes;
        readTimeoutMs = options.readTimeoutMs;
        requestTimeoutMs = options.requestTimeoutMs;
        bodyTooLarge = false;
        connected = false;
        readTimedOut = false;
        overran = false;
        lastUploaded = 0;
        started = Clock::now();
        lastActivity = started;
        errorBuffer[0] = '\0';
    }

    void touch() { lastActivity = Clock::now(); }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* p = static_cast<Private*>(self);
        const size_t length = size * count;
        p->touch();
        if (p->reply.body.size() + qint64(length) > p->maxBodyBytes) {
            p->bodyTooLarge = true;
            return 0;
        }
        p->reply.body.append(data, qsizetype(length));
        return length;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* p = static_cast<Private*>(self);
        const size_t length = size * count;
        p->touch();
        const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new response begins (after a redirect or an interim 100): only the last one counts.
            p->reply.statusLine = line;
            p->reply.headerLines.clear();
            p->reply.contentType.clear();
        } else if (!line.isEmpty()) {
            p->reply.headerLines.append(line);
            if (const QByteArray type = headerValue({ line }, "Content-Type"); !type.isEmpty())
                p->reply.contentType = type;
        }
        return length;
    }

    static int onConnected(void* self, char*, char*, int, int)
    {
        auto* p = static_cast<Private*>(self);
        p->connected = true;
        p->touch();
        return CURL_PREREQFUNC_OK;
    }

    // The steps of one request: every option of the handle, the transfer, and a failed transfer's error.
    void setOptions(const HttpOptions& options, const HttpRequestData& request, curl_slist* headers);
    CURLcode transfer(const HttpOptions& options, const HttpRequestData& request);
    TransportError failure(CURLcode result, const HttpOptions& options) const;

    bool pastRequestLimit() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()
            >= requestTimeoutMs;
    }

    // The read time-out counts from the last byte moved in either direction; the connect phase has its own.
    // The whole-request limit counts from the start, so a server trickling bytes cannot hold the window.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        auto* p = static_cast<Private*>(self);
        if (p->abandon && p->abandon->load())
            return 1;
        if (p->pastRequestLimit()) {
            p->overran = true;
            return 1;
        }
        if (!p->connected)
            return 0;
        if (uploaded != p->lastUploaded) {
            p->lastUploaded = uploaded;
            p->touch();
            return 0;
        }
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - p->lastActivity);
        if (idle.count() >= p->readTimeoutMs) {
            p->readTimedOut = true;
            return 1;
        }
        return 0;
    }
};

HttpClient::HttpClient(HttpOptions options)
    : m_options(std::move(options))
    , d(std::make_unique<Private>())
{ }

HttpClient::~HttpClient() = default;

void HttpClient::Private::setOptions(const HttpOptions& options, const HttpRequestData& request, curl_slist* headers)
{
    CURL* h = handle.get();
    // Every option is set again below; what only some requests set (a body, a method) is undone first, the body
    // before the method because setting it makes the request a POST.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(-1));
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    resetTransfer(options);
    abandon = request.abandon;

    const QByteArray caBundle = QFile::encodeName(options.caBundle);
    curl_easy_setopt(h, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    // The progress callback enforces the whole-request limit; this only backs it up.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(options.requestTimeoutMs) + 1000L);
    // libcurl sends a request once more by itself when a reused connection closes before any answer: the server
    // may have carried out the first one. A fresh connection is never retried that way, so a request that
    // changes state gets one, and a lost answer comes back as a failure of a request that was sent. That
    // connection is closed after it, so the reading requests keep to their one kept-alive connection.
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, request.sendOnce ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, request.sendOnce ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_0));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caBundle.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "wColvarin");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Private::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Private::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Private::onConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Private::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    if (request.body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body->size()));
    } else if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
    }
}

CURLcode HttpClient::Private::transfer(const HttpOptions& options, const HttpRequestData& request)
{
    CURL* h = handle.get();
    CURLcode result = curl_easy_perform(h);
    // libcurl 7.88 counts its re-sends after a kept-alive connection died over the handle's whole life, not per
    // request: from the fifth stale connection of a run on, it gives up at once. A request that may go out again is
    // then sent once more, on a new connection, within the same whole-request limit.
    if (result == CURLE_SEND_ERROR && !request.sendOnce && reply.statusLine.isEmpty()
        && qstrncmp(errorBuffer, "Connection died", 15) == 0) {
        const Clock::time_point start = started;
        resetTransfer(options);
        started = start;
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        result = curl_easy_perform(h);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    return result;
}

TransportError HttpClient::Private::failure(CURLcode result, const HttpOptions& options) const
{
    if (overran || (result == CURLE_OPERATION_TIMEDOUT && pastRequestLimit()))
        return TransportError(
            QStringLiteral("FanCourier nu a raspuns in %1 secunde.").arg((options.requestTimeoutMs + 999) / 1000),
            connected, true);
    if (bodyTooLarge)
        return transportError(QStringLiteral("raspunsul serverului depaseste %1 octeti").arg(options.maxBodyBytes),
                              true);
    if (readTimedOut)
        return transportError(
            QStringLiteral("Read timed out: no data received for %1 milliseconds").arg(options.readTimeoutMs), true);
    QString detail =
        errorBuffer[0] != '\0' ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(result));
    detail = detail.trimmed();
    // libcurl names the TLS problem; the operator also needs to know where trust in the courier is set.
    if (result == CURLE_PEER_FAILED_VERIFICATION)
        detail += QStringLiteral(" - certificatul serverului nu a putut fi verificat; o autoritate de certificare "
                                 "proprie se numeste in wColvarin.ini, sectiunea [courier], cheia ca_bundle");
    else if (result == CURLE_SSL_CACERT_BADFILE)
        detail += QStringLiteral(" - fisierul de autoritati numit in wColvarin.ini ([courier] ca_bundle) nu "
                                 "poate fi citit");
    // Once connected, the request was on its way: the server may have carried it out.
    return transportError(detail, connected);
}

HttpReply HttpClient::perform(const HttpRequestData& request)
{
    const SlistPtr headers = headerList(request.headers);
    d->setOptions(m_options, request, headers.get());
    const CURLcode result = d->transfer(m_options, request);
    if (result != CURLE_OK)
        throw d->failure(result, m_options);

    long status = 0;
    curl_easy_getinfo(d->handle.get(), CURLINFO_RESPONSE_CODE, &status);
    d->reply.statusCode = int(status);
    return std::move(d->reply);
}
