/*
 * Builds and sends one courier REST call from a list of parameters, each a header, a field or a
 * JSON body. url decides where fields go: into the query for GET, DELETE and a POST with a JSON
 * body, and otherwise into a form-encoded POST body that execute builds. execute turns the
 * parameters into an HttpRequestData and runs HttpClient::perform inside the current CourierWait.
 * It then copies the reply into m_response, decodes the body by its charset, and throws
 * ServerErrorStatus for a status of 500 or more.
 */
#include "RestRequest.h"

#include "CourierWait.h"

#include "core/AppError.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// Keeps only ASCII letters, digits and -._~ and escapes every other UTF-8 byte in upper-case hex.
// For "a b/ç" this gives "a%20b%2F%C3%A7", or "a+b%2F%C3%A7" when a blank becomes '+'.
QByteArray encode(const QString& text, bool blankAsPlus)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
            || u == '_' || u == '~') {
            out.append(c);
        } else if (u == ' ' && blankAsPlus) {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[u >> 4]);
            out.append(hex[u & 0x0F]);
        }
    }
    return out;
}

// Only Field parameters count. Fields x=1 and y="a b" give "x=1&y=a%20b" for a query and
// "x=1&y=a+b" for a form; with no fields the result is empty.
QByteArray joinFields(const QList<RestParam>& fields, bool form)
{
    QByteArray out;
    for (const RestParam& field : fields) {
        if (field.kind != RestParam::Kind::Field)
            continue;
        if (!out.isEmpty())
            out.append('&');
        out.append(form ? formEncode(field.name) : percentEncode(field.name));
        out.append('=');
        out.append(form ? formEncode(field.value) : percentEncode(field.value));
    }
    return out;
}

QByteArray methodName(RestMethod method)
{
    switch (method) {
    case RestMethod::Get:
        return QByteArrayLiteral("GET");
    case RestMethod::Post:
        return QByteArrayLiteral("POST");
    case RestMethod::Delete:
        return QByteArrayLiteral("DELETE");
    }
    // Reached only for a value outside the enum's three cases.
    return QByteArrayLiteral("GET");
}

} // namespace

QByteArray percentEncode(const QString& text)
{
    return encode(text, false);
}

QByteArray formEncode(const QString& text)
{
    return encode(text, true);
}

QByteArray encodeQuery(const QList<RestParam>& fields)
{
    return joinFields(fields, false);
}

QByteArray encodeForm(const QList<RestParam>& fields)
{
    return joinFields(fields, true);
}

QString joinRequestUrl(const QString& baseUrl, const QString& resource, const QByteArray& query)
{
    QString base = baseUrl.trimmed();
    if (base.endsWith(u'/'))
        base.chop(1);
    qsizetype skip = 0;
    while (skip < resource.size() && resource.at(skip) == u'/')
        ++skip;
    QString url = base + u'/' + resource.mid(skip);
    if (!query.isEmpty())
        url += u'?' + QString::fromLatin1(query);
    return url;
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset;
    const QList<QByteArray> parts = contentType.split(';');
    // Only parameters after the first ';' are searched, and a later charset wins over an earlier
    // one. Quotes are stripped, so text/plain; charset="ISO-8859-1" decodes as ISO-8859-1. A
    // missing or unknown charset falls back to UTF-8.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals > 0 && part.left(equals).trimmed().compare("charset", Qt::CaseInsensitive) == 0) {
            charset = part.mid(equals + 1).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder named(charset.constData());
        if (named.isValid())
            return named.decode(body);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(body);
}

void RestRequest::addHeader(const QString& name, const QString& value)
{
    m_params.append({ RestParam::Kind::Header, name, value });
}

void RestRequest::addField(const QString& name, const QString& value)
{
    m_params.append({ RestParam::Kind::Field, name, value });
}

void RestRequest::setJsonBody(const QString& json)
{
    // Only one body is kept: a second call replaces the first.
    m_params.removeIf([](const RestParam& p) { return p.kind == RestParam::Kind::Body; });
    m_params.append({ RestParam::Kind::Body, QString(), json });
}

QString RestRequest::url() const
{
    const bool hasBody = std::any_of(m_params.cbegin(), m_params.cend(),
                                     [](const RestParam& p) { return p.kind == RestParam::Kind::Body; });
    const bool fieldsInBody = m_method == RestMethod::Post && !hasBody;
    return joinRequestUrl(m_client.baseUrl(), m_resource, fieldsInBody ? QByteArray() : encodeQuery(m_params));
}

void RestRequest::execute()
{
    // Cleared first, so a call that throws from the transport leaves no answer from an earlier
    // call.
    m_response = RestResponse();

    HttpRequestData request;
    request.method = methodName(m_method);
    request.url = url().toUtf8();
    request.sendOnce = m_sendOnce;
    const RestParam* body = nullptr;
    for (const RestParam& param : m_params) {
        if (param.kind == RestParam::Kind::Header)
            request.headers.append(param.name.toUtf8() + ": " + param.value.toUtf8());
        else if (param.kind == RestParam::Kind::Body)
            body = &param;
    }
    if (body) {
        request.headers.append(QByteArrayLiteral("Content-Type: application/json"));
        request.body = body->value.toUtf8();
    } else if (m_method == RestMethod::Post) {
        request.headers.append(QByteArrayLiteral("Content-Type: application/x-www-form-urlencoded"));
        request.body = encodeForm(m_params);
    }

    HttpReply reply;
    CourierWait::current().run(courierOperation(request.method, request.url), [&](const std::atomic_bool& abandon) {
        // The flag handed to this callback is passed down, so setting it true makes the transfer
        // give up at its next progress check.
        request.abandon = &abandon;
        reply = m_client.http().perform(request);
    });
    m_response.statusCode = reply.statusCode;
    m_response.statusLine = reply.statusLine;
    m_response.contentType = reply.contentType;
    m_response.content = decodeBody(reply.body, reply.contentType);
    m_response.rawBytes = std::move(reply.body);
    m_response.headerLines = std::move(reply.headerLines);

    // The response is filled before this throw. Statuses below 500, 4xx included, return normally
    // for the caller to judge. A missing status line becomes, for example, "HTTP 503".
    if (m_response.statusCode >= 500) {
        const QString line = m_response.statusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(m_response.statusCode)
                                                             : QString::fromUtf8(m_response.statusLine);
        throw ServerErrorStatus(line, m_response.statusCode);
    }
}
