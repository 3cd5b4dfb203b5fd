#pragma once

#include "HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>

enum class RestMethod { Get, Post, Delete };

struct RestParam
{
    enum class Kind { Header, Field, Body };
    Kind kind = Kind::Field;
    QString name;
    QString value;
};

// An answer with a server error's status (500 and above): for the caller an answer that never arrived, since a
// gateway's 5xx often comes after the courier acted; its status is known all the same.
class ServerErrorStatus : public TransportError
{
public:
    ServerErrorStatus(const QString& message, int statusCode)
        : TransportError(message, true)
        , m_statusCode(statusCode)
    { }

    int statusCode() const noexcept { return m_statusCode; }

private:
    int m_statusCode;
};

// The base URL and the transport; every operation sets the base URL again.
class RestClient
{
public:
    explicit RestClient(HttpOptions options = {})
        : m_http(std::move(options))
    { }

    const QString& baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString& baseUrl) { m_baseUrl = baseUrl; }
    HttpClient& http() { return m_http; }

private:
    QString m_baseUrl;
    HttpClient m_http;
};

// What the last request brought back; kept until the next request.
struct RestResponse
{
    int statusCode = 0;
    QByteArray statusLine;
    QByteArray contentType;
    QString content; // the body decoded by the charset of the content type, UTF-8 when none is named
    QByteArray rawBytes;
    QList<QByteArray> headerLines; // "Name: value"

    QByteArray header(const QByteArray& name) const { return headerValue(headerLines, name); }
};

class RestRequest
{
public:
    RestRequest(RestClient& client, RestResponse& response)
        : m_client(client)
        , m_response(response)
    { }

    RestMethod method() const { return m_method; }
    void setMethod(RestMethod method) { m_method = method; }
    const QString& resource() const { return m_resource; }
    void setResource(const QString& resource) { m_resource = resource; }
    // A request that changes state at the courier goes on the wire at most once.
    bool sendOnce() const { return m_sendOnce; }
    void setSendOnce(bool once) { m_sendOnce = once; }

    // Drops every parameter, the body included.
    void clearParams() { m_params.clear(); }
    void addHeader(const QString& name, const QString& value);
    void addField(const QString& name, const QString& value);
    void setJsonBody(const QString& json);
    const QList<RestParam>& params() const { return m_params; }

    QString url() const;
    // Fills the response. Status 500 and above raise ServerErrorStatus (its status line as message), transport
    // failures TransportError.
    void execute();

private:
    RestClient& m_client;
    RestResponse& m_response;
    RestMethod m_method = RestMethod::Get;
    QString m_resource;
    QList<RestParam> m_params;
    bool m_sendOnce = false;
};

// Base URL trimmed and rid of one trailing "/", path rid of its leading "/"; query appended after "?" if any.
QString joinRequestUrl(const QString& baseUrl, const QString& resource, const QByteArray& query = {});
// RFC 3986 percent-encoding of UTF-8; only unreserved characters stay as they are.
QByteArray percentEncode(const QString& text);
// application/x-www-form-urlencoded: as percentEncode, but a blank becomes "+".
QByteArray formEncode(const QString& text);
// "name=value" pairs joined by "&", in the given order.
QByteArray encodeQuery(const QList<RestParam>& fields);
QByteArray encodeForm(const QList<RestParam>& fields);
// Decodes a body by the charset parameter of its content type; UTF-8 when none is named or it is unknown.
QString decodeBody(const QByteArray& body, const QByteArray& contentType);
