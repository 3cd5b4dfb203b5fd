#pragma once

#include "CourierAccount.h"
#include "CourierJournal.h"
#include "RestRequest.h"
#include "core/AppError.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <rapidjson/fwd.h>

class JsonRead;

// The courier answered, with a status code other than the one the operation expects.
class CourierStatusError : public AppError
{
public:
    CourierStatusError(const QString& message, int statusCode)
        : AppError(message)
        , m_statusCode(statusCode)
    { }

    int statusCode() const noexcept { return m_statusCode; }

private:
    int m_statusCode;
};

// The courier answered 408 or 429: it did nothing, and the same request may be sent again once `wait` is over.
class CourierBusyError : public CourierStatusError
{
public:
    CourierBusyError(const QString& message, int statusCode, std::chrono::seconds wait)
        : CourierStatusError(message, statusCode)
        , m_wait(wait)
    { }

    std::chrono::seconds wait() const noexcept { return m_wait; }

private:
    std::chrono::seconds m_wait;
};

// A success code other than the operation's own: the courier may have carried the request out, or not. Taken as
// an answer that never arrived, except for what the answer itself names.
class UnexpectedSuccessError : public TransportError
{
public:
    explicit UnexpectedSuccessError(const QString& message, QString named = {})
        : TransportError(message, true)
        , m_named(std::move(named))
    { }

    // The number the answer names for what may have been created; empty when it names none.
    const QString& named() const noexcept { return m_named; }

private:
    QString m_named;
};

// A tracking answer that arrived whole and passed its request-level checks, but whose row for the AWB or order
// asked about cannot be used. The request itself succeeded, so a pass over many shipments can go on.
class TrackingRowError : public AppError
{
public:
    using AppError::AppError;
};

// What tracking tells of one AWB or order: the name of its last event (or the courier's message) and, when that
// event completes it, the event's date as the courier wrote it. The last event's id and date, as text, are empty
// when there is no event (or the event has no date).
struct TrackedStatus
{
    QString status;
    QString dataFinalizare;
    QString eventId;
    QString eventDate;
};

// What one tracking operation returns: the status and date read from its answer, and the answer itself for
// display.
struct TrackingAnswer : TrackedStatus
{
    QString raspunsFan;
};

// One row of a tracking answer for many AWBs or orders: what it tells, or why it cannot be used.
struct TrackedRow
{
    std::optional<TrackedStatus> tracked;
    QString error; // the operation's message for this row, with the row itself after "Content"
};

// Rows of a tracking answer by the AWB number or order id they carry, as text.
using TrackedRows = std::map<QString, TrackedRow>;

// One AWB as the courier lists it for a day.
struct ListedAwb
{
    QString awbNumber;
    QDateTime date; // invalid when the courier wrote none that reads as a date
    bool timeOfDay = false; // the courier wrote a time with the date, not only the day
    QString senderName;
    std::optional<qint64> costCents; // what the courier bills for it, in hundredths; none when it wrote none
    QString currency; // as the courier writes it, "LEI" as a rule
};

// One pickup order as the courier lists it for a day.
struct ListedOrder
{
    QString id;
    QDateTime date;
    bool timeOfDay = false;
    QString senderName;
    QString statusId; // "4": cancelled
    QStringList awbs; // the AWBs the order was placed for
};

struct CourierOptions
{
    // The connection's own settings, handed to the HTTP client as they are; wColvarin.ini gives the authorities'
    // file ([courier] ca_bundle) and the whole-request limit ([courier] request_timeout).
    HttpOptions http;
    QString labelDirectory; // where "awb.pdf" goes; empty means the application-data directory
};

// The courier's API client: one HTTP client, one shared request and response, and the bearer token.
// Every operation blocks until it is done and raises AppError with a Romanian message on any failure.
class TfProcAwbTerti
{
public:
    explicit TfProcAwbTerti(CourierOptions options = {});

    const CourierOptions& options() const { return m_options; }

    RestClient RESTClient1;
    RestRequest RESTRequest1;
    RestResponse RESTResponse1;
    QString vTokenFanCourier;

    // Each operation in two forms. The string forms first (base URL, user, password and, where the operation needs
    // it, the client id; the status ones with three text outputs) are the client's published interface, kept name
    // for name and parameter for parameter; they only gather the account and call the `CourierAccount` forms after
    // them, which the program's own code uses and new code should use.
    void procAwbFanCourierLogin(const QString& pBaseUrl, const QString& pUserName, const QString& pUserPass);
    QString procAwbFanCourierInternAWB(const QString& pBaseUrl, const QString& pUserName, const QString& pUserPass,
                                       const QString& pJson);
    QString procAwbFanCourierOrder(const QString& pBaseUrl, const QString& pUserName, const QString& pUserPass,
                                   const QString& pJson);
    QString procAwbFanCourierDeleteAwb(const QString& pBaseUrl, const QString& pUserName, const QString& pUserPass,
                                       const QString& pClientId, const QString& pAwb);
    QString procAwbFanCourierDeleteOrder(const QString& pBaseUrl, const QString& pUserName, const QString& pUserPass,
                                         const QString& pClientId, const QString& pIdOrder);
    QString procAwbFanCourierAWBPdf(const QString& pBaseUrl, const QString& pUserName, const QString& pUserPass,
                                    const QString& pClientId, const QString& pNrAwb);
    void procAwbFanCourierAWBStatus(const QString& pBaseUrl, const QString& pUserName, const QString& pUserPass,
                                    const QString& pClientId, const QString& pNrAwb, QString& statusAWB,
                                    QString& dataFinalizareAWB, QString& raspunsFanAWB);
    void procAwbFanCourierOrderStatus(const QString& pBaseUrl, const QString& pUserName, const QString& pUserPass,
                                      const QString& pClientId, const QString& pNrOrder, QString& statusOrder,
                                      QString& dataFinalizareOrder, QString& raspunsFanOrder);

    void procAwbFanCourierLogin(const CourierAccount& account);
    QString procAwbFanCourierInternAWB(const CourierAccount& account, const QString& body);
    QString procAwbFanCourierOrder(const CourierAccount& account, const QString& body);
    QString procAwbFanCourierDeleteAwb(const CourierAccount& account, const QString& nrAwb);
    QString procAwbFanCourierDeleteOrder(const CourierAccount& account, const QString& idOrder);
    QString procAwbFanCourierAWBPdf(const CourierAccount& account, const QString& nrAwb);
    TrackingAnswer procAwbFanCourierAWBStatus(const CourierAccount& account, const QString& nrAwb);
    TrackingAnswer procAwbFanCourierOrderStatus(const CourierAccount& account, const QString& idOrder);

    // Tracking of many AWBs or pickup orders in one request (the courier repeats "awb[]" and "orderId[]"): the rows
    // that came back, each read by the rules of the single operation. An id may be missing from the answer.
    // std::nullopt when the courier refused the request with a 4xx status other than 408 and 429, which raise
    // CourierBusyError; a 5xx raises ServerErrorStatus; any other failure raises the single operation's message for
    // the whole answer.
    std::optional<TrackedRows> trackAwbs(const CourierAccount& account, const QStringList& awbs);
    std::optional<TrackedRows> trackOrders(const CourierAccount& account, const QStringList& orderIds);

    // The courier's names of its AWB events, by id (GET /reports/awb-events). Failures raise AppError with the
    // scheme of the other operations.
    std::map<QString, QString> awbEventNames(const CourierAccount& account);

    // What the courier holds for one day: every page of its AWB listing and of its pickup-order listing. Failures
    // raise AppError with the scheme of the other operations, the page named in the message.
    std::vector<ListedAwb> awbsOfDay(const CourierAccount& account, const QDate& day);
    std::vector<ListedOrder> ordersOfDay(const CourierAccount& account, const QDate& day);
    static constexpr int kListingPerPage = 100;
    // A day with more rows than this is refused rather than read for ever.
    static constexpr int kListingMaxPages = 1000;

    // Every exchange from now on is reported to `journal` (none: to nobody); the journal outlives the client's use.
    void setJournal(CourierJournal* journal) { m_journal = journal; }

    // The document an operator's action works on, for the journal, while the object lives.
    class JournalDocument
    {
    public:
        JournalDocument(TfProcAwbTerti& client, const DocumentKey& document)
            : m_client(client)
            , m_previous(std::exchange(client.m_journalDocument, document))
        { }
        ~JournalDocument() { m_client.m_journalDocument = m_previous; }
        JournalDocument(const JournalDocument&) = delete;
        JournalDocument& operator=(const JournalDocument&) = delete;

    private:
        TfProcAwbTerti& m_client;
        DocumentKey m_previous;
    };

    // The labels of several AWBs in one request: the single label's query with an "awbs[]" per AWB. Returns the
    // body of a 200 answer as it came, labels or not; any other answer fails as the single label does.
    QByteArray awbLabels(const CourierAccount& account, const QStringList& awbs);
    // The most AWBs one label request carries.
    static constexpr int labelsPerRequest = 50;
    // Why an answer that holds no label holds none: the courier's message, else its first words; empty for an
    // empty body.
    static QString labelRefusal(const QString& content);
    // Writes the labels of several AWBs, whole, to "awb-selectate.pdf" beside the single label; returns its path.
    QString saveSelectedLabels(const QByteArray& pdf);

    // Where the label is written: the label directory override, else the application-data directory.
    QString labelFilePath() const;
    QString selectedLabelsFilePath() const;
    // `fileName` in `folder`; with no folder, the bare name, which the working directory resolves.
    static QString labelPathIn(const QString& folder, const QString& fileName = QStringLiteral("awb.pdf"));

private:
    QString labelFolder() const;
    // Written beside `path` and renamed over it; throws AppError with the file's own error.
    QString writeLabelFile(const QString& path, const QByteArray& bytes);
    // The first steps of every operation but the login: the base URL, a login if no token is held, then a fresh
    // request with the bearer header.
    void beginRequest(const CourierAccount& account, RestMethod method, const QString& resource);
    // The login request, sent to the base URL already set.
    void requestToken(const CourierAccount& account);
    // Executes and fails with "(Eroare <word>) - StatusCode = ..." unless the expected status came back.
    void executeExpecting(int expectedStatus, const QString& operationWord);
    void requireStatus(int expectedStatus, const QString& operationWord) const;
    QString statusMessage(const QString& operationWord) const;
    // The courier's Retry-After of the last answer, as a wait.
    std::chrono::seconds retryAfter() const;
    // A deletion answered 408 or 429 fails with a message that says it was not done; `what` is "AWB-ului 123".
    void requireDeletionNotBusy(const QString& what) const;
    // Executes the request and reports it to the journal under `journalWord`, whatever its outcome.
    void send(const QString& journalWord);
    void journal(const QString& journalWord, qint64 durationMs, const QString& failure);
    // Executes; a request past its whole-request limit fails with "(<operation>) - FanCourier nu a raspuns ...".
    void execute(const QString& operation, const QString& journalWord);
    // Fails with "(Eroare <word>) - ..." when valid JSON is not an object.
    void requireObject(const JsonRead& json, const QString& operationWord) const;
    // A tracking report for one id, read only when it is a JSON object whose "status" is "success".
    std::unique_ptr<const JsonRead> trackingReport(const CourierAccount& account, const QString& resource,
                                                   const QString& idField, const QString& id, const QString& word);

    // The status test and the "status" test of a tracking answer already received.
    std::unique_ptr<const JsonRead> successReport(const QString& word);
    std::optional<TrackedRows> trackMany(const CourierAccount& account, const QString& resource, const QString& idField,
                                         const QStringList& ids, const QString& rowIdMember, const QString& word,
                                         TrackedStatus (*readRow)(const rapidjson::Value*, const QString&));

    // Calls `readRow` for every row of every page of a day listing; `word` names the listing in messages.
    template <typename ReadRow>
    void readDayPages(const CourierAccount& account, const QString& resource, const QString& dateText,
                      const QString& word, ReadRow&& readRow);

    CourierOptions m_options;
    CourierJournal* m_journal = nullptr;
    DocumentKey m_journalDocument;
};
