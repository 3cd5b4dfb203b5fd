/*
 * Sends the courier's REST operations: a login for a bearer token, the creation of internal AWBs
 * and pickup orders, and their deletion. Each string form only packs its arguments into a
 * CourierAccount for the matching account form. The account forms call beginRequest, add their
 * body or fields, and run execute, which times the exchange and reports it to the journal through
 * send. They then check the status and read the JSON answer. All operations share RESTRequest1,
 * RESTResponse1 and the held token, so parameters may only be added after beginRequest, which
 * clears them.
 */
#include "TfProcAwbTerti.h"

#include "JsonRead.h"
#include "RetryAfter.h"
#include "core/AppError.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

// The deletion answers are matched as text, exactly as the courier writes them.
const QString kDeleteSuccessMarker = QStringLiteral("\"status\":\"success\"");

} // namespace

// m_options is declared after RESTClient1, so options.http is copied into the client before
// options is moved.
TfProcAwbTerti::TfProcAwbTerti(CourierOptions options)
    : RESTClient1(options.http)
    , RESTRequest1(RESTClient1, RESTResponse1)
    , m_options(std::move(options))
{ }

void TfProcAwbTerti::procAwbFanCourierLogin(const QString& pBaseUrl, const QString& pUserName, const QString& pUserPass)
{
    // The client id is left empty; the login, like the two create operations, does not send one.
    procAwbFanCourierLogin(CourierAccount { pBaseUrl, pUserName, pUserPass, QString() });
}

QString TfProcAwbTerti::procAwbFanCourierInternAWB(const QString& pBaseUrl, const QString& pUserName,
                                                   const QString& pUserPass, const QString& pJson)
{
    return procAwbFanCourierInternAWB(CourierAccount { pBaseUrl, pUserName, pUserPass, QString() }, pJson);
}

QString TfProcAwbTerti::procAwbFanCourierOrder(const QString& pBaseUrl, const QString& pUserName,
                                               const QString& pUserPass, const QString& pJson)
{
    return procAwbFanCourierOrder(CourierAccount { pBaseUrl, pUserName, pUserPass, QString() }, pJson);
}

QString TfProcAwbTerti::procAwbFanCourierDeleteAwb(const QString& pBaseUrl, const QString& pUserName,
                                                   const QString& pUserPass, const QString& pClientId,
                                                   const QString& pAwb)
{
    return procAwbFanCourierDeleteAwb(CourierAccount { pBaseUrl, pUserName, pUserPass, pClientId }, pAwb);
}

QString TfProcAwbTerti::procAwbFanCourierDeleteOrder(const QString& pBaseUrl, const QString& pUserName,
                                                     const QString& pUserPass, const QString& pClientId,
                                                     const QString& pIdOrder)
{
    return procAwbFanCourierDeleteOrder(CourierAccount { pBaseUrl, pUserName, pUserPass, pClientId }, pIdOrder);
}

void TfProcAwbTerti::procAwbFanCourierLogin(const CourierAccount& account)
{
    RESTClient1.setBaseUrl(account.baseUrl);
    requestToken(account);
}

void TfProcAwbTerti::requestToken(const CourierAccount& account)
{
    RESTRequest1.setResource(QStringLiteral("/login"));
    RESTRequest1.setMethod(RestMethod::Post);
    // The login creates nothing at the courier, so it may be sent again.
    RESTRequest1.setSendOnce(false);
    // Drops the previous operation's bearer header and body, which would otherwise go out with the
    // credentials.
    RESTRequest1.clearParams();
    RESTRequest1.addField(QStringLiteral("username"), account.userName);
    RESTRequest1.addField(QStringLiteral("password"), account.password);
    execute(QStringLiteral("procAwbFanCourierLogin"), QStringLiteral("token"));
    // A 5xx has already been raised by RESTRequest1.execute as ServerErrorStatus; any other status
    // than 200, 201 included, fails here.
    if (RESTResponse1.statusCode != 200)
        throw AppError(QStringLiteral("Eroare token, StatusCode = ") + QString::number(RESTResponse1.statusCode));

    // Whatever the answer's shape, its body is not repeated in the message: it may carry a token.
    const JsonRead json(RESTResponse1.content);
    // A null or empty token would pass for a login and only fail the next operation with a 401.
    const std::optional<QString> token = json.text(QStringLiteral("data.token"));
    // The IsNull test runs only after text() found a non-empty value, and it catches a JSON null
    // that text() may still render as non-empty text.
    if (!token || token->isEmpty() || json.find(QStringLiteral("data.token"))->IsNull())
        throw AppError(QStringLiteral("(procAwbFanCourierLogin) - Eroare obtinere token."));
    // Held across operations; beginRequest logs in again only while this is empty.
    vTokenFanCourier = *token;
}

void TfProcAwbTerti::beginRequest(const CourierAccount& account, RestMethod method, const QString& resource)
{
    // Set once, before the login, so that the login and the request go to the same place.
    RESTClient1.setBaseUrl(account.baseUrl);
    if (vTokenFanCourier.isEmpty()) {
        try {
            // ServerErrorStatus derives from TransportError, so a 5xx login answer is also
            // rethrown here as a plain TransportError, without its status code.
            requestToken(account);
        } catch (const TransportError& e) {
            // Only the login went out: the operation's own request was never sent.
            throw TransportError(e.message(), false, e.overran());
        }
    }
    // These steps come after the login because requestToken used the same RESTRequest1 and left
    // its resource, method and credential fields in it.
    RESTRequest1.setResource(resource);
    RESTRequest1.setMethod(method);
    // Past the login, every request but a reading one creates or deletes something at the courier.
    RESTRequest1.setSendOnce(method != RestMethod::Get);
    RESTRequest1.clearParams();
    RESTRequest1.addHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + vTokenFanCourier);
}

void TfProcAwbTerti::send(const QString& journalWord)
{
    // With no journal the request runs untimed and its exceptions pass through untouched.
    if (!m_journal) {
        RESTRequest1.execute();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        RESTRequest1.execute();
    } catch (const std::exception& e) {
        // A failure is journaled with the time spent so far and its message, then rethrown
        // unchanged.
        journal(journalWord, timer.elapsed(), messageOf(e));
        throw;
    }
    // An empty failure text marks the exchange as completed, whatever status it brought.
    journal(journalWord, timer.elapsed(), QString());
}

void TfProcAwbTerti::journal(const QString& journalWord, qint64 durationMs, const QString& failure)
{
    CourierExchange exchange;
    exchange.timeMs = QDateTime::currentMSecsSinceEpoch();
    exchange.operation = journalWord;
    exchange.document = m_journalDocument;
    exchange.method = RESTRequest1.method();
    exchange.resource = RESTRequest1.resource();
    exchange.params = RESTRequest1.params();
    exchange.statusCode = RESTResponse1.statusCode;
    exchange.failure = failure;
    exchange.durationMs = durationMs;
    exchange.answerBytes = RESTResponse1.rawBytes.size();
    // A label answer is recognised by its leading bytes; its bytes are not copied into the
    // journal, only their count.
    exchange.answerIsPdf = RESTResponse1.rawBytes.startsWith("%PDF-");
    if (!exchange.answerIsPdf)
        exchange.answer = RESTResponse1.content;
    m_journal->record(std::move(exchange));
}

void TfProcAwbTerti::execute(const QString& operation, const QString& journalWord)
{
    try {
        send(journalWord);
    } catch (const TransportError& e) {
        // Only a request that ran past its whole-request limit gets the operation's prefix; every
        // other transport failure leaves as it came.
        if (!e.overran())
            throw;
        // The new error keeps whether the request went out and stays marked as overrun.
        throw TransportError(QStringLiteral("(") + operation + QStringLiteral(") - ") + e.message(), e.requestSent(),
                             true);
    }
}

void TfProcAwbTerti::executeExpecting(int expectedStatus, const QString& operationWord)
{
    // The operation text becomes "Eroare Order", so an overrun reads "(Eroare Order) - ...".
    execute(QStringLiteral("Eroare ") + operationWord, operationWord);
    requireStatus(expectedStatus, operationWord);
}

void TfProcAwbTerti::requireStatus(int expectedStatus, const QString& operationWord) const
{
    const int status = RESTResponse1.statusCode;
    if (status == expectedStatus)
        return;
    // A Retry-After of "120" gives a wait of 30 s, the cap; a missing header gives 5 s.
    if (status == 408 || status == 429)
        throw CourierBusyError(statusMessage(operationWord), status, retryAfter());
    throw CourierStatusError(statusMessage(operationWord), status);
}

std::chrono::seconds TfProcAwbTerti::retryAfter() const
{
    // The current UTC time is what an HTTP-date Retry-After is counted from.
    return retryAfterWait(RESTResponse1.header("Retry-After"), QDateTime::currentDateTimeUtc());
}

void TfProcAwbTerti::requireDeletionNotBusy(const QString& what) const
{
    const int status = RESTResponse1.statusCode;
    // Any other status is left to requireStatus, which runs next in both deletions.
    if (status != 408 && status != 429)
        return;
    const std::chrono::seconds wait = retryAfter();
    // A wait of 0, as for a Retry-After date already past, drops the " peste ..." part; a wait of
    // 5 adds " peste 5 secunde".
    throw CourierBusyError(
        QStringLiteral("FanCourier a raspuns StatusCode = %1 la stergerea %2: stergerea nu a fost facuta; se poate "
                       "cere din nou%3.")
            .arg(QString::number(status), what,
                 wait.count() > 0 ? QStringLiteral(" peste ") + secondsText(wait) : QString()),
        status, wait);
}

QString TfProcAwbTerti::statusMessage(const QString& operationWord) const
{
    // The whole body goes into the message, so the operator sees the courier's own explanation.
    return QStringLiteral("(Eroare ") + operationWord + QStringLiteral(") - StatusCode = ")
        + QString::number(RESTResponse1.statusCode) + QStringLiteral(", content = ") + RESTResponse1.content;
}

void TfProcAwbTerti::requireObject(const JsonRead& json, const QString& operationWord) const
{
    // Text that is not valid JSON is let through here; the caller's member lookups then decide.
    if (json.isValid() && !json.isObject())
        throw AppError(QStringLiteral("(Eroare ") + operationWord
                       + QStringLiteral(") - Raspunsul nu este un obiect JSON. Content = ") + RESTResponse1.content);
}

QString TfProcAwbTerti::procAwbFanCourierInternAWB(const CourierAccount& account, const QString& body)
{
    const QString word = QStringLiteral("AWB Intern");
    beginRequest(account, RestMethod::Post, QStringLiteral("/intern-awb"));
    RESTRequest1.setJsonBody(body);
    // A 5xx is raised inside execute, before any of the checks below.
    execute(QStringLiteral("Eroare ") + word, word);
    const QString& content = RESTResponse1.content;
    const JsonRead json(content);
    // Another success code may still mean an AWB was booked: a second press would book another.
    const int status = RESTResponse1.statusCode;
    // A 201 or 202, for example, lands here; 200 goes on, and statuses outside 2xx are left to
    // requireStatus.
    if (status != 200 && status >= 200 && status < 300) {
        const std::optional<QString> named = json.text(QStringLiteral("response[0].awbNumber"));
        throw UnexpectedSuccessError(statusMessage(word),
                                     named && *named != QStringLiteral("null") ? *named : QString());
    }
    requireStatus(200, word);

    requireObject(json, word);
    const rapidjson::Value* response = json.find(QStringLiteral("response"));
    if (!response)
        throw AppError(QStringLiteral("(Eroare AWB Intern) Content =") + content);
    // Only a non-empty array makes the [0] below a valid element.
    if (!response->IsArray() || response->Empty())
        throw AppError(QStringLiteral("(Eroare AWB Intern) - \"response\" nu este o lista cu cel putin un element. "
                                      "Content = ")
                       + content);
    const std::optional<QString> awb = JsonRead::textOf(JsonRead::member(&(*response)[0], QStringLiteral("awbNumber")));
    if (!awb)
        throw AppError(QStringLiteral("(Eroare AWB Intern) - content nu contine \"awbNumber\". Content = ") + content);
    // The text "null" is refused as an AWB number, the same rule used above for the number an
    // unexpected success names.
    if (*awb == QStringLiteral("null"))
        throw AppError(QStringLiteral("(Eroare AWB Intern), AWB este null. Content = ") + content);
    return *awb;
}

QString TfProcAwbTerti::procAwbFanCourierOrder(const CourierAccount& account, const QString& body)
{
    const QString word = QStringLiteral("Order");
    beginRequest(account, RestMethod::Post, QStringLiteral("/order"));
    RESTRequest1.setJsonBody(body);
    execute(QStringLiteral("Eroare ") + word, word);
    // Another success code may still mean an order was made, one this program cannot name.
    const int status = RESTResponse1.statusCode;
    // Here the expected code is 201, so a 200 is the unexpected success, and it names no id.
    if (status != 201 && status >= 200 && status < 300)
        throw UnexpectedSuccessError(statusMessage(word));
    requireStatus(201, word);

    const QString& content = RESTResponse1.content;
    const JsonRead json(content);
    requireObject(json, word);
    // A null id is no order id: taking it as "null" would store a pickup order that cannot be deleted.
    const rapidjson::Value* id = json.find(QStringLiteral("data.id"));
    const std::optional<QString> text = JsonRead::textOf(id);
    if (!text || id->IsNull())
        throw AppError(QStringLiteral("(Eroare Order) Eroare la parsare Json, nu s-a gasit id. Content = ") + content);
    return *text;
}

QString TfProcAwbTerti::procAwbFanCourierDeleteAwb(const CourierAccount& account, const QString& nrAwb)
{
    beginRequest(account, RestMethod::Delete, QStringLiteral("/awb"));
    // Fields are added after beginRequest, which would otherwise clear them.
    RESTRequest1.addField(QStringLiteral("clientId"), account.clientId);
    RESTRequest1.addField(QStringLiteral("awb"), nrAwb);
    const QString word = QStringLiteral("Delete AWB");
    execute(QStringLiteral("Eroare ") + word, word);
    // The busy test comes before requireStatus so that a 408 or 429 on a deletion says plainly
    // that nothing was deleted.
    requireDeletionNotBusy(QStringLiteral("AWB-ului ") + nrAwb);
    requireStatus(200, word);
    // A 200 alone is not taken as success: the body must hold the marker exactly, so "status":
    // "success" written with a blank after the colon fails.
    if (!RESTResponse1.content.contains(kDeleteSuccessMarker))
        throw AppError(QStringLiteral("Eroare la stergere intern-awb. Raspuns FanCourier = ") + RESTResponse1.content);
    // The fixed "OK" is all a successful deletion returns.
    return QStringLiteral("OK");
}

QString TfProcAwbTerti::procAwbFanCourierDeleteOrder(const CourierAccount& account, const QString& idOrder)
{
    beginRequest(account, RestMethod::Delete, QStringLiteral("/order"));
    RESTRequest1.addField(QStringLiteral("clientId"), account.clientId);
    RESTRequest1.addField(QStringLiteral("id"), idOrder);
    const QString word = QStringLiteral("Delete Order");
    execute(QStringLiteral("Eroare ") + word, word);
    // The same order of checks as for the AWB deletion: busy first, then the status, then the
    // marker.
    requireDeletionNotBusy(QStringLiteral("comenzii ") + idOrder);
    requireStatus(200, word);
    if (!RESTResponse1.content.contains(kDeleteSuccessMarker))
        throw AppError(QStringLiteral("Eroare la stergere comanda ridicare. Raspuns FanCourier = ")
                       + RESTResponse1.content);
    return QStringLiteral("OK");
}
