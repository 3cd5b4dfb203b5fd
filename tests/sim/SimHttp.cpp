/*
 * Sends requests to the simulator through one libcurl easy handle and gathers the status code,
 * final status line, content type and body into an HttpAnswer. send resets the handle on every
 * call, so no option or header from an earlier request carries over, while the handle itself, and
 * with it libcurl's connection cache, lives as long as the SimHttp. login goes through send and
 * stores the bearer token that every later send adds as an Authorization header. No encoding is
 * applied to paths or queries, so callers pass them already encoded.
 */
#include "SimHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// libcurl write callback: appends the size*count bytes it is given to the QByteArray passed as
// WRITEDATA. Returning that same count tells libcurl everything was taken; any other value would
// make libcurl abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// libcurl calls this once per header line, including interim answers such as 100 Continue; only
// lines starting with "HTTP/" are kept, trimmed of their CR LF, and each replaces the last, so the
// final answer's status line is the one left.
std::size_t keepStatusLine(char* data, std::size_t size, std::size_t count, void* target)
{
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/"))
        *static_cast<QByteArray*>(target) = line;
    return size * count;
}

} // namespace

// Escapes every byte outside the unreserved URL set, so "&", "=", "+", "%" and space in a value
// cannot split or corrupt a form body or query; "a b" becomes "a%20b".
QByteArray formEncoded(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

// The unique_ptr owns the easy handle and runs curl_easy_cleanup when the SimHttp is destroyed.
SimHttp::SimHttp(QString baseUrl, QString caFile)
    : m_baseUrl(std::move(baseUrl))
    , m_caFile(std::move(caFile))
    , m_curl(curl_easy_init(), &curl_easy_cleanup)
{ }

HttpAnswer SimHttp::send(const char* method, const QString& pathAndQuery, const QByteArray& body,
                         const QByteArray& contentType, long timeoutMs)
{
    CURL* curl = m_curl.get();
    // curl_easy_reset clears every option set by the previous call but keeps open connections,
    // which is what lets one connection serve many requests.
    curl_easy_reset(curl);
    HttpAnswer answer;
    const QByteArray url = (m_baseUrl + pathAndQuery).toUtf8();
    const QByteArray caFile = m_caFile.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // CUSTOMREQUEST puts the given verb on the request line, so DELETE and GET go out through the
    // same path as POST.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &keepStatusLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.statusLine);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters when the test
    // process runs other threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_slist* headers = nullptr;
    if (!m_token.isEmpty())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + m_token.toUtf8()).constData());
    if (!contentType.isEmpty())
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // A POST with an empty body still gets POSTFIELDS, so it is sent with a zero Content-Length.
    // libcurl does not copy POSTFIELDS, so the caller's body must outlive curl_easy_perform, which
    // it does here.
    if (!body.isEmpty() || qstrcmp(method, "POST") == 0) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    // A transport error is recorded rather than returned early, so the status and content type
    // below are still read; with no answer at all the status stays 0.
    answer.error = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    char* type = nullptr;
    // The content-type string belongs to the handle and is copied here, before the next reset
    // could invalidate it.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
        answer.contentType = type;
    return answer;
}

// If login fails, the missing data.token yields an empty string, and because send only adds the
// Authorization header when m_token is non-empty, later requests then go out unauthenticated.
QString SimHttp::login(const QString& user, const QString& pass)
{
    const HttpAnswer answer =
        send("POST", QStringLiteral("/login"), "username=" + formEncoded(user) + "&password=" + formEncoded(pass),
             "application/x-www-form-urlencoded");
    m_token = QJsonDocument::fromJson(answer.body)
                  .object()
                  .value(QStringLiteral("data"))
                  .toObject()
                  .value(QStringLiteral("token"))
                  .toString();
    return m_token;
}
