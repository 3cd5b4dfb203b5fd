/*
 * Reads a courier account's daily AWB and order listings page by page and turns each row into a
 * ListedAwb or ListedOrder. readDayPages sends one GET per page with the client id, the day, the
 * page number and the page size, checks the status and the "data" array, and hands each row to a
 * callback. The row readers keep each number or id once and fail the page when a row has none. The
 * page count starts at one and is recomputed from each answer's total and perPage; a count above
 * kListingMaxPages stops the read with an error.
 */
#include "CourierDateTime.h"
#include "FanCost.h"
#include "JsonRead.h"
#include "TfProcAwbTerti.h"
#include "core/AppError.h"

#include <QSet>
#include <QTimeZone>

#include <memory>

namespace {

// Reads the path as text and parses it as a 64-bit integer; a missing path or text that is not a
// number gives nullopt, never zero.
std::optional<qint64> numberAt(const JsonRead& json, const QString& path)
{
    bool ok = false;
    const qint64 value = json.text(path).value_or(QString()).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Empty text when the path is missing or holds no text value.
QString textAt(const rapidjson::Value* row, const QString& path)
{
    return JsonRead::textOf(JsonRead::find(row, path)).value_or(QString());
}

// An AWB listing gives seconds, an order listing only hours; a time that does not read leaves the day alone.
QDateTime listedDateTime(const QString& text)
{
    // Only the first ten characters are tried as yyyy-MM-dd, so a date followed by an hour in a
    // form courierDateTime does not read keeps its day at midnight UTC; an unreadable date gives
    // an invalid QDateTime.
    if (const std::optional<QDateTime> value = courierDateTime(text))
        return *value;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? QDateTime(date, QTime(0, 0), QTimeZone::utc()) : QDateTime();
}

bool hasTimeOfDay(const QString& text)
{
    // True only when the trimmed text has a space between its parts and courierDateTime reads it;
    // a bare date is false.
    return text.trimmed().contains(u' ') && courierDateTime(text).has_value();
}

} // namespace

// readRow returns false for a row that lacks its number, and that fails the whole listing with the
// page's content quoted.
template <typename ReadRow>
void TfProcAwbTerti::readDayPages(const CourierAccount& account, const QString& resource, const QString& dateText,
                                  const QString& word, ReadRow&& readRow)
{
    // One page is assumed so the first request is always sent; the loop bound is read again on
    // each pass, because each answer can raise or lower pages.
    qint64 pages = 1;
    for (int page = 1; page <= pages; ++page) {
        // Tags every error of this pass with the listing's word and the page number.
        const QString pageWord = QStringLiteral("(Eroare %1 pagina %2)").arg(word).arg(page);
        beginRequest(account, RestMethod::Get, resource);
        RESTRequest1.addField(QStringLiteral("clientId"), account.clientId);
        RESTRequest1.addField(QStringLiteral("date"), dateText);
        RESTRequest1.addField(QStringLiteral("page"), QString::number(page));
        RESTRequest1.addField(QStringLiteral("perPage"), QString::number(kListingPerPage));
        send(word);

        const RestResponse& response = RESTResponse1;
        // Any status other than 200 throws, and the rows already gathered by the callers' locals
        // are discarded with the exception.
        if (response.statusCode != 200)
            throw AppError(pageWord + QStringLiteral(" - StatusCode = ") + QString::number(response.statusCode)
                           + QStringLiteral(", content = ") + response.content);
        const JsonRead json(response.content);
        const rapidjson::Value* data = json.find(QStringLiteral("data"));
        if (!json.isObject() || json.text(QStringLiteral("status")) != QStringLiteral("success") || !data
            || !data->IsArray())
            throw AppError(pageWord + QStringLiteral(" - Raspunsul nu contine lista \"data\". Content = ")
                           + response.content);
        for (const rapidjson::Value& row : data->GetArray()) {
            if (!readRow(row))
                throw AppError(pageWord + QStringLiteral(" - Un rand nu contine numarul. Content = ")
                               + response.content);
        }

        // The courier may list fewer rows per page than asked; its own page size tells how many pages there are.
        // Without a total, a full page means there may be another one.
        const qint64 shownPerPage = numberAt(json, QStringLiteral("perPage")).value_or(kListingPerPage);
        const std::optional<qint64> total = numberAt(json, QStringLiteral("total"));
        // An empty page ends the read even when the total promised more pages.
        if (data->Empty())
            break;
        // Example: total 230 with perPage 100 gives (230 + 99) / 100 = 3 pages. With no total, a
        // page of 100 rows when 100 are shown per page sets pages to page + 1, so reading goes on
        // until a shorter page arrives.
        if (total && shownPerPage > 0)
            pages = (*total + shownPerPage - 1) / shownPerPage;
        else if (static_cast<qint64>(data->Size()) >= shownPerPage)
            pages = page + 1;
        // Checked after each page, so an announced count above the limit fails before any further
        // request is sent.
        if (pages > kListingMaxPages)
            throw AppError(
                QStringLiteral("(Eroare %1) - FanCourier anunta %2 pagini pentru o zi; se citesc cel mult %3.")
                    .arg(word)
                    .arg(pages)
                    .arg(kListingMaxPages));
    }
}

// The day is sent as yyyy-MM-dd; rows are kept in the order the pages list them, each AWB number
// once, with its cost turned into cents by FanCost::centsOf.
std::vector<ListedAwb> TfProcAwbTerti::awbsOfDay(const CourierAccount& account, const QDate& day)
{
    std::vector<ListedAwb> listed;
    QSet<QString> seen;
    readDayPages(account, QStringLiteral("/reports/awb"), day.toString(QStringLiteral("yyyy-MM-dd")),
                 QStringLiteral("lista AWB"), [&](const rapidjson::Value& row) {
                     const QString number = textAt(&row, QStringLiteral("info.awbNumber"));
                     // A missing number, or the literal text "null", makes readDayPages fail the
                     // page.
                     if (number.isEmpty() || number == QStringLiteral("null"))
                         return false;
                     // A row created while the pages were read can show up on two of them.
                     if (!seen.contains(number)) {
                         seen.insert(number);
                         const QString date = textAt(&row, QStringLiteral("info.date"));
                         // The aggregate takes number, date, whether a time was given, sender
                         // name, cost in cents and currency, in that order.
                         listed.push_back({ number, listedDateTime(date), hasTimeOfDay(date),
                                            textAt(&row, QStringLiteral("sender.name")),
                                            FanCost::centsOf(textAt(&row, QStringLiteral("info.cost"))),
                                            textAt(&row, QStringLiteral("info.currency")) });
                     }
                     return true;
                 });
    return listed;
}

// Unlike the AWB listing, this resource takes the day as dd-MM-yyyy.
std::vector<ListedOrder> TfProcAwbTerti::ordersOfDay(const CourierAccount& account, const QDate& day)
{
    std::vector<ListedOrder> listed;
    QSet<QString> seen;
    readDayPages(account, QStringLiteral("/reports/orders"), day.toString(QStringLiteral("dd-MM-yyyy")),
                 QStringLiteral("lista comenzi"), [&](const rapidjson::Value& row) {
                     const QString id = textAt(&row, QStringLiteral("info.id"));
                     if (id.isEmpty() || id == QStringLiteral("null"))
                         return false;
                     // A repeated id is skipped but still counts as a readable row, so the page
                     // does not fail.
                     if (seen.contains(id))
                         return true;
                     seen.insert(id);
                     ListedOrder order;
                     order.id = id;
                     const QString hour = textAt(&row, QStringLiteral("info.hour"));
                     // Date and hour are joined with a space so listedDateTime and hasTimeOfDay
                     // see both; with no hour the date stands alone, timeOfDay is false and the
                     // date is midnight UTC.
                     const QString date = textAt(&row, QStringLiteral("info.date"))
                         + (hour.isEmpty() ? QString() : QStringLiteral(" ") + hour);
                     order.date = listedDateTime(date);
                     order.timeOfDay = hasTimeOfDay(date);
                     order.senderName = textAt(&row, QStringLiteral("sender.name"));
                     order.statusId = textAt(&row, QStringLiteral("info.status.id"));
                     // Each entry may be an object with awbNumber or a bare value; empty numbers
                     // are dropped, and a missing or non-array member leaves awbs empty.
                     const rapidjson::Value* awbs = JsonRead::find(&row, QStringLiteral("info.awbs"));
                     if (awbs && awbs->IsArray()) {
                         for (const rapidjson::Value& awb : awbs->GetArray()) {
                             const QString number = awb.IsObject() ? textAt(&awb, QStringLiteral("awbNumber"))
                                                                   : JsonRead::textOf(&awb).value_or(QString());
                             if (!number.isEmpty())
                                 order.awbs << number;
                         }
                     }
                     listed.push_back(std::move(order));
                     return true;
                 });
    return listed;
}
