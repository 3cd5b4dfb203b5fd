/*
 * Reads the courier's tracking answers for AWBs and orders, one at a time or in batches, into
 * TrackedStatus values. Single lookups ask for one id, require a "success" answer and read
 * data[0], returning the whole answer alongside the status. trackMany asks for many ids at once,
 * keys rows by their trimmed id, and stores a row's TrackingRowError as that row's error instead
 * of failing the batch; the message then quotes only the failing row, located on demand by a SAX
 * pass over the raw answer. A row's status is its last event's name, with a completion date only
 * for completion ids.
 */
#include "JsonRead.h"
#include "TfProcAwbTerti.h"
#include "core/AppError.h"

#include <rapidjson/reader.h>

#include <string_view>
#include <vector>

namespace {

struct LastEvent
{
    QString name;
    QString id;
    QString date; // required only for a completion event
};

const QString kAwbWord = QStringLiteral("status AWB");
const QString kOrderWord = QStringLiteral("status Order");

// Builds "(Eroare word) - explanation Content = content"; the TrackingRowError type is what
// trackMany catches per row.
TrackingRowError trackingError(const QString& word, const QString& explanation, const QString& content)
{
    return TrackingRowError(QStringLiteral("(Eroare ") + word + QStringLiteral(") - ") + explanation
                            + QStringLiteral(" Content = ") + content);
}

// The last event of a tracking history; its date counts only when its id is one of the completion ids.
LastEvent lastEvent(const rapidjson::Value& events, const QStringList& completionIds, const QString& word,
                    const QString& content)
{
    // An empty history is an error, not an unknown status.
    if (events.Empty())
        throw trackingError(word, QStringLiteral("Lista \"events\" este goala."), content);
    // Only the last element of the list is read, whatever dates the earlier ones carry.
    const rapidjson::Value* event = &events[events.Size() - 1];
    auto required = [&](const QString& member) {
        const std::optional<QString> value = JsonRead::textOf(JsonRead::member(event, member));
        if (!value)
            throw trackingError(word, QStringLiteral("Ultimul eveniment nu contine \"%1\".").arg(member), content);
        return *value;
    };
    LastEvent last;
    last.name = required(QStringLiteral("name"));
    last.id = required(QStringLiteral("id"));
    // A completion event must carry a date; for any other event a missing date just leaves it
    // empty.
    if (completionIds.contains(last.id))
        last.date = required(QStringLiteral("date"));
    else
        last.date = JsonRead::textOf(JsonRead::member(event, QStringLiteral("date"))).value_or(QString());
    return last;
}

// One AWB's row of a tracking answer: the last event, or the courier's message when there are no events.
// `content` is what a failure shows: the whole answer, or only this row of a batch.
TrackedStatus readAwbRow(const rapidjson::Value* row, const QString& content)
{
    const rapidjson::Value* events = JsonRead::member(row, QStringLiteral("events"));
    if (events && events->IsArray()) {
        // The AWB completion ids; the order rows use 2, 4 and 12 instead.
        const QStringList completion { QStringLiteral("S2"), QStringLiteral("S43") };
        const LastEvent last = lastEvent(*events, completion, kAwbWord, content);
        // The status is the event name, the second field the date only for a completion event,
        // then the event id and its date in every case.
        return { last.name, completion.contains(last.id) ? last.date : QString(), last.id, last.date };
    }
    const std::optional<QString> message = JsonRead::textOf(JsonRead::member(row, QStringLiteral("message")));
    if (!message)
        throw trackingError(kAwbWord, QStringLiteral("In Content nu se gaseste \"events\" sau \"message\"."), content);
    // Without events the courier's message becomes the status and the other three fields stay
    // empty.
    return { *message, QString(), QString(), QString() };
}

TrackedStatus readOrderRow(const rapidjson::Value* row, const QString& content)
{
    const rapidjson::Value* events = JsonRead::member(row, QStringLiteral("events"));
    // Unlike an AWB row, an order row has no message fallback: missing events always fail the row.
    if (!events)
        throw TrackingRowError(QStringLiteral("(Eroare status Order) - In Content nu se gaseste \"events\". Content=")
                               + content);
    if (!events->IsArray())
        throw trackingError(kOrderWord, QStringLiteral("\"events\" nu este o lista."), content);
    const QStringList completion { QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("12") };
    const LastEvent last = lastEvent(*events, completion, kOrderWord, content);
    return { last.name, completion.contains(last.id) ? last.date : QString(), last.id, last.date };
}

// Byte offsets into the UTF-8 answer that DataRowSpans parses.
struct TextSpan
{
    std::size_t start = 0;
    std::size_t length = 0; // 0: the element is not an object or array
};

// Where each element of the top-level "data" array stands in the answer, so that a message can quote one row
// exactly as the courier wrote it, numbers included.
class DataRowSpans : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DataRowSpans>
{
public:
    // Keeps a reference to the stream the reader consumes, so Tell() gives the reader's current
    // byte offset; the stream must outlive the handler.
    explicit DataRowSpans(const rapidjson::StringStream& stream)
        : m_stream(stream)
    { }

    std::vector<TextSpan> spans;

    // The iterative parser calls these before it takes the bracket, so the stream stands on it.
    bool StartObject() { return open(); }
    // An array opened at depth 1 right after the key "data" is the data array itself, not one of
    // its elements; its elements then open at depth 2.
    bool StartArray()
    {
        if (m_depth == 1 && m_dataKey) {
            m_inData = true;
            ++m_depth;
            return true;
        }
        return open();
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }
    // Only top-level keys are watched, so a nested "data" key never marks an array.
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (m_depth == 1)
            m_dataKey = std::string_view(text, length) == "data";
        return true;
    }
    // BaseReaderHandler routes scalar values here; a scalar element gets a zero-length span so
    // indexes stay aligned with the data array's elements.
    bool Default()
    {
        if (m_inData && m_depth == 2)
            spans.push_back({});
        return true;
    }

private:
    bool open()
    {
        if (m_inData && m_depth == 2)
            m_start = m_stream.Tell();
        ++m_depth;
        return true;
    }
    bool close()
    {
        --m_depth;
        // Tell() stands on the closing bracket, hence the + 1. Example: an element opening at
        // offset 10 and closing at 16 gets length 16 + 1 - 10 = 7.
        if (m_inData && m_depth == 2)
            spans.push_back({ m_start, m_stream.Tell() + 1 - m_start });
        else if (m_inData && m_depth == 1)
            m_inData = false;
        return true;
    }

    const rapidjson::StringStream& m_stream;
    int m_depth = 0;
    bool m_dataKey = false;
    bool m_inData = false;
    std::size_t m_start = 0;
};

std::vector<TextSpan> dataRowSpans(const QByteArray& utf8)
{
    rapidjson::StringStream stream(utf8.constData());
    DataRowSpans handler(stream);
    rapidjson::Reader reader;
    reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
    // On a parse error no spans come back, so every failing row quotes the whole answer.
    return reader.HasParseError() ? std::vector<TextSpan>() : handler.spans;
}

} // namespace

// Sends one id in idField with the account's client id and Romanian names, and requires status 200
// and a success answer.
std::unique_ptr<const JsonRead> TfProcAwbTerti::trackingReport(const CourierAccount& account, const QString& resource,
                                                               const QString& idField, const QString& id,
                                                               const QString& word)
{
    beginRequest(account, RestMethod::Get, resource);
    RESTRequest1.addField(QStringLiteral("clientId"), account.clientId);
    RESTRequest1.addField(idField, id);
    RESTRequest1.addField(QStringLiteral("language"), QStringLiteral("ro"));
    executeExpecting(200, word);
    return successReport(word);
}

std::unique_ptr<const JsonRead> TfProcAwbTerti::successReport(const QString& word)
{
    auto json = std::make_unique<const JsonRead>(RESTResponse1.content);
    requireObject(*json, word);
    // Any status text other than "success" fails with the whole answer quoted.
    if (json->text(QStringLiteral("status")) != QStringLiteral("success"))
        throw AppError(QStringLiteral("(Eroare ") + word + QStringLiteral(") - Content = ") + RESTResponse1.content);
    return json;
}

// readRow is called with an empty content first; on its TrackingRowError it is called again with
// the row's own text to build the stored message.
std::optional<TrackedRows> TfProcAwbTerti::trackMany(const CourierAccount& account, const QString& resource,
                                                     const QString& idField, const QStringList& ids,
                                                     const QString& rowIdMember, const QString& word,
                                                     TrackedStatus (*readRow)(const rapidjson::Value*, const QString&))
{
    beginRequest(account, RestMethod::Get, resource);
    RESTRequest1.addField(QStringLiteral("clientId"), account.clientId);
    for (const QString& id : ids)
        RESTRequest1.addField(idField, id);
    RESTRequest1.addField(QStringLiteral("language"), QStringLiteral("ro"));
    send(word);
    const int status = RESTResponse1.statusCode;
    // 408 and 429 throw CourierBusyError with the server's retry hint; other 4xx answers return
    // nullopt so the caller can tell a refused batch from a failure; 5xx and any other status
    // throw.
    if (status == 408 || status == 429)
        throw CourierBusyError(statusMessage(word), status, retryAfter());
    if (status >= 400 && status < 500)
        return std::nullopt;
    if (status != 200)
        throw AppError(QStringLiteral("(Eroare ") + word + QStringLiteral(") - StatusCode = ") + QString::number(status)
                       + QStringLiteral(", content = ") + RESTResponse1.content);
    const auto report = successReport(word);

    TrackedRows rows;
    const rapidjson::Value* data = report->find(QStringLiteral("data"));
    // A success answer without a data array gives an empty result, not an error.
    if (!data || !data->IsArray())
        return rows;
    // The rows' own texts are needed only for a message, so they are found only when a row fails.
    std::optional<std::vector<TextSpan>> spans;
    // The content is encoded once; span offsets index into these same bytes, and the spans are
    // searched for at most once per call.
    const QByteArray utf8 = RESTResponse1.content.toUtf8();
    auto rowText = [&](rapidjson::SizeType i) {
        if (!spans)
            spans = dataRowSpans(utf8);
        // An index past the spans, or a scalar element, falls back to the whole answer.
        return i < spans->size() && (*spans)[i].length > 0
            ? QString::fromUtf8(utf8.constData() + (*spans)[i].start, qsizetype((*spans)[i].length))
            : RESTResponse1.content;
    };
    for (rapidjson::SizeType i = 0; i < data->Size(); ++i) {
        const rapidjson::Value* row = &(*data)[i];
        const std::optional<QString> id = JsonRead::textOf(JsonRead::member(row, rowIdMember));
        // Rows without an id are skipped, and a repeated id keeps its first row.
        if (!id || rows.contains(id->trimmed()))
            continue;
        // The entry is made before reading, so a row that fails still appears, with its error
        // filled in.
        TrackedRow& tracked = rows[id->trimmed()];
        try {
            // The cheap read comes first, so successful rows never trigger the span search.
            tracked.tracked = readRow(row, QString());
        } catch (const TrackingRowError&) {
            try {
                readRow(row, rowText(i));
            } catch (const TrackingRowError& e) {
                tracked.error = e.message();
            }
        }
    }
    return rows;
}

std::optional<TrackedRows> TfProcAwbTerti::trackAwbs(const CourierAccount& account, const QStringList& awbs)
{
    return trackMany(account, QStringLiteral("reports/awb/tracking"), QStringLiteral("awb[]"), awbs,
                     QStringLiteral("awbNumber"), kAwbWord, readAwbRow);
}

std::optional<TrackedRows> TfProcAwbTerti::trackOrders(const CourierAccount& account, const QStringList& orderIds)
{
    return trackMany(account, QStringLiteral("reports/orders/tracking"), QStringLiteral("orderId[]"), orderIds,
                     QStringLiteral("orderId"), kOrderWord, readOrderRow);
}

TrackingAnswer TfProcAwbTerti::procAwbFanCourierAWBStatus(const CourierAccount& account, const QString& nrAwb)
{
    const auto report =
        trackingReport(account, QStringLiteral("reports/awb/tracking"), QStringLiteral("awb[]"), nrAwb, kAwbWord);
    const QString& content = RESTResponse1.content;
    // The whole answer is returned with the status, and also quoted by any failure in readAwbRow.
    return { readAwbRow(report->find(QStringLiteral("data[0]")), content), content };
}

TrackingAnswer TfProcAwbTerti::procAwbFanCourierOrderStatus(const CourierAccount& account, const QString& idOrder)
{
    const auto report = trackingReport(account, QStringLiteral("reports/orders/tracking"), QStringLiteral("orderId[]"),
                                       idOrder, kOrderWord);
    const QString& content = RESTResponse1.content;
    // Same as the AWB lookup, read with the order rules and completion ids.
    return { readOrderRow(report->find(QStringLiteral("data[0]")), content), content };
}

// The outputs are emptied first, so that a failure leaves them empty.
void TfProcAwbTerti::procAwbFanCourierAWBStatus(const QString& pBaseUrl, const QString& pUserName,
                                                const QString& pUserPass, const QString& pClientId,
                                                const QString& pNrAwb, QString& statusAWB, QString& dataFinalizareAWB,
                                                QString& raspunsFanAWB)
{
    statusAWB.clear();
    dataFinalizareAWB.clear();
    raspunsFanAWB.clear();
    TrackingAnswer answer =
        procAwbFanCourierAWBStatus(CourierAccount { pBaseUrl, pUserName, pUserPass, pClientId }, pNrAwb);
    statusAWB = std::move(answer.status);
    dataFinalizareAWB = std::move(answer.dataFinalizare);
    raspunsFanAWB = std::move(answer.raspunsFan);
}

void TfProcAwbTerti::procAwbFanCourierOrderStatus(const QString& pBaseUrl, const QString& pUserName,
                                                  const QString& pUserPass, const QString& pClientId,
                                                  const QString& pNrOrder, QString& statusOrder,
                                                  QString& dataFinalizareOrder, QString& raspunsFanOrder)
{
    // Cleared first as in the AWB overload, so a failure leaves the outputs empty.
    statusOrder.clear();
    dataFinalizareOrder.clear();
    raspunsFanOrder.clear();
    TrackingAnswer answer =
        procAwbFanCourierOrderStatus(CourierAccount { pBaseUrl, pUserName, pUserPass, pClientId }, pNrOrder);
    statusOrder = std::move(answer.status);
    dataFinalizareOrder = std::move(answer.dataFinalizare);
    raspunsFanOrder = std::move(answer.raspunsFan);
}
