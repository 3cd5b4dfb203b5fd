#pragma once

#include "core/AppError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// Transport settings of the courier connection. The defaults are the product's; tests shorten the time-outs.
struct HttpOptions
{
    QString caBundle; // PEM file of trusted authorities; empty means the system's store
    int connectTimeoutMs = 30000;
    int readTimeoutMs = 30000; // longest stretch without a single byte sent or received
    int requestTimeoutMs = 120000; // longest one request may take as a whole, however steadily bytes arrive
    qint64 maxBodyBytes = 50LL * 1024 * 1024;
};

struct HttpRequestData
{
    QByteArray method; // "GET", "POST", "DELETE"
    QByteArray url;
    QList<QByteArray> headers; // complete "Name: value" lines
    std::optional<QByteArray> body;
    // The request changes something at the server: it goes on the wire at most once.
    bool sendOnce = false;
    const std::atomic_bool* abandon = nullptr; // turned true from another thread to give the transfer up
};

// The value of the header `name` (any case) among "Name: value" lines, trimmed; empty when there is none.
QByteArray headerValue(const QList<QByteArray>& headerLines, const QByteArray& name);

struct HttpReply
{
    int statusCode = 0;
    QByteArray statusLine; // of the last response, after redirects, without CR/LF
    QByteArray contentType;
    QList<QByteArray> headerLines; // of the last response, as "Name: value"
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headerValue(headerLines, name); }
};

// A request that got no usable answer (none at all, or a server error's status line). When it had been sent, the
// server may have carried it out all the same.
class TransportError : public AppError
{
public:
    TransportError(const QString& message, bool requestSent, bool overran = false)
        : AppError(message)
        , m_requestSent(requestSent)
        , m_overran(overran)
    { }

    bool requestSent() const noexcept { return m_requestSent; }
    // The request ran past its whole-request limit; the message is then only "FanCourier nu a raspuns in N
    // secunde.", for the operation to name itself before it.
    bool overran() const noexcept { return m_overran; }

private:
    bool m_requestSent;
    bool m_overran;
};

// Blocking HTTP on one libcurl handle kept for the object's life, so connections and cookies are reused.
// Transport failures raise TransportError("REST request failed: ..."); every HTTP status is returned as is.
class HttpClient
{
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpOptions& options() const { return m_options; }
    HttpReply perform(const HttpRequestData& request);

private:
    struct Private;
    HttpOptions m_options;
    std::unique_ptr<Private> d;
};
