/*
 * Serves the two day listings: AWBs by a Y-m-d day and pickup orders by a d-m-Y day. Each route
 * checks the client id, reads the day, then the paging, and stops at the first of these that
 * fails. The template page keeps the records that are not deleted and were created on that day,
 * slices out one page and hands each row to a writer that builds the listing's JSON shape. The
 * writers fill fields that are not stored with fixed or empty values.
 */
#include "ErrorBodies.h"
#include "Json.h"
#include "Routes.h"

#include <algorithm>
#include <charconv>
#include <regex>

namespace sim {

namespace {

// The live service lists at most this many rows per page, whatever its clients ask for.
constexpr int kMaxPerPage = 100;

// Fields not given in the request keep these defaults: page 1, and the largest page size.
struct Paging
{
    int page = 1;
    int perPage = kMaxPerPage;
};

// std::from_chars takes no sign or whitespace and must use up the whole text, so "12x" and "+3"
// fail, "-3" parses but is below 1, and a value too large for int fails as out of range.
std::optional<int> positiveNumber(const std::string* text)
{
    int value = 0;
    if (text == nullptr || text->empty())
        return std::nullopt;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 1)
        return std::nullopt;
    return value;
}

std::optional<Reply> readPaging(const FormFields& fields, Paging& paging)
{
    FieldErrors errors;
    // Both fields are checked before returning, so a request with a bad page and a bad perPage
    // gets both errors in one reply.
    for (const auto& [name, target] :
         { std::pair { "page", &paging.page }, std::pair { "perPage", &paging.perPage } }) {
        const std::string* text = fieldValue(fields, name);
        if (text == nullptr || text->empty())
            continue;
        if (const std::optional<int> value = positiveNumber(text))
            *target = *value;
        else
            errors.emplace_back(name, std::string("The ") + name + " must be at least 1.");
    }
    if (!errors.empty())
        return validationFailed(errors);
    // The clamp comes after validation, so perPage=500 is accepted and quietly lowered to 100.
    paging.perPage = std::min(paging.perPage, kMaxPerPage);
    return std::nullopt;
}

// The day asked for, as "YYYY-MM-DD"; the two listings write it differently.
std::optional<std::string> readDay(const FormFields& fields, bool dayFirst)
{
    const std::string* date = fieldValue(fields, "date");
    // Static regexes are built once, on first use, and reused by every call.
    static const std::regex yearFirst(R"((\d{4})-(\d{2})-(\d{2}))");
    static const std::regex dayFirstPattern(R"((\d{2})-(\d{2})-(\d{4}))");
    std::smatch match;
    if (date == nullptr || !std::regex_match(*date, match, dayFirst ? dayFirstPattern : yearFirst))
        return std::nullopt;
    // A d-m-Y match has its groups swapped, so DD-MM-YYYY becomes YYYY-MM-DD; only the digit
    // layout is checked, not whether the day exists.
    return dayFirst ? match[3].str() + "-" + match[2].str() + "-" + match[1].str() : *date;
}

Reply badDay(bool dayFirst)
{
    return validationFailed(
        { { "date",
            dayFirst ? "The date does not match the format d-m-Y." : "The date does not match the format Y-m-d." } });
}

void writeAddress(JsonWriter& w, const std::string& locality, const std::string& county)
{
    w.Key("address");
    w.StartObject();
    w.Key("locality");
    w.String(locality);
    w.Key("county");
    w.String(county);
    // The street, number and zip code are not stored, so they always go out as empty strings.
    for (const char* empty : { "street", "streetNo", "zipCode" }) {
        w.Key(empty);
        w.String("");
    }
    w.EndObject();
}

void writePerson(JsonWriter& w, const char* role, const std::string& name, const std::string& contact,
                 const std::string& locality, const std::string& county)
{
    w.Key(role);
    w.StartObject();
    w.Key("name");
    w.String(name);
    w.Key("contactPerson");
    w.String(contact);
    w.Key("phone");
    w.String("");
    w.Key("email");
    w.String("");
    writeAddress(w, locality, county);
    w.EndObject();
}

void writePackages(JsonWriter& w, int envelopes, int parcels)
{
    w.Key("packages");
    w.StartObject();
    w.Key("envelope");
    w.Int(envelopes);
    w.Key("parcel");
    w.Int(parcels);
    w.EndObject();
}

// Payment and currency are fixed, the cost comes from awbTariff, and the date carries a time
// unless withoutTime is set. The sender block repeats the sender name as its contact person and
// has no county.
void writeAwbListed(JsonWriter& w, const AwbRecord& awb, bool numberAsString, bool withoutTime)
{
    const Shipment& s = awb.shipment;
    w.StartObject();
    w.Key("info");
    w.StartObject();
    w.Key("awbNumber");
    writeDigits(w, awb.number, numberAsString);
    w.Key("service");
    w.String(s.service);
    w.Key("weight");
    w.Double(s.weight);
    w.Key("payment");
    w.String("sender");
    w.Key("cod");
    w.Double(s.cod);
    w.Key("content");
    w.String(s.content);
    w.Key("date");
    w.String(withoutTime ? formatDate(awb.created) : formatDateTime(awb.created));
    w.Key("cost");
    w.Double(awbTariff(s));
    writePackages(w, s.envelopes, s.parcels);
    w.Key("currency");
    w.String("LEI");
    w.EndObject();
    writePerson(w, "recipient", s.recipientName, s.recipientContact, s.recipientLocality, s.recipientCounty);
    writePerson(w, "sender", s.senderName, s.senderName, s.senderLocality, std::string());
    w.EndObject();
}

void writeOrderListed(JsonWriter& w, const OrderRecord& record, bool idAsString, bool awbAsString, bool withoutTime,
                      const std::string& branchName)
{
    const PickupOrder& o = record.order;
    // The date and hour below take the first ten characters of this text and the five starting at
    // offset 11.
    const std::string created = formatDateTime(record.created);
    // The status is what tracking last showed; an order nobody has tracked yet is still pending.
    const std::string statusId = record.events.empty() ? "0" : record.events.back().id;
    const std::string statusName = record.events.empty() ? orderEvents().front().nameRo : record.events.back().name;
    w.StartObject();
    w.Key("info");
    w.StartObject();
    w.Key("id");
    writeDigits(w, record.id, idAsString);
    w.Key("number");
    w.String(record.number);
    w.Key("status");
    w.StartObject();
    w.Key("id");
    w.Int(std::stoi(statusId));
    w.Key("name");
    w.String(statusName);
    w.EndObject();
    w.Key("date");
    w.String(created.substr(0, 10));
    w.Key("hour");
    w.String(withoutTime ? std::string() : created.substr(11, 5));
    writePackages(w, o.envelopes, o.parcels);
    w.Key("weight");
    w.Double(o.weight);
    w.Key("pickupDate");
    w.String(o.pickupDate);
    w.Key("pickupHours");
    w.StartObject();
    w.Key("firstHour");
    w.String(o.firstHour);
    w.Key("secondHour");
    w.String(o.secondHour);
    w.EndObject();
    w.Key("observation");
    w.String("");
    w.Key("type");
    w.String(o.orderType);
    w.Key("awbs");
    w.StartArray();
    // The AWB number is whatever the client sent: only digits may go out as a JSON number.
    const bool digits =
        std::all_of(o.awbNumber.begin(), o.awbNumber.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!o.awbNumber.empty())
        writeDigits(w, o.awbNumber, awbAsString || !digits || o.awbNumber.size() > 18);
    w.EndArray();
    w.EndObject();
    // Without a sender of its own the order is picked up at the account's branch.
    const std::string& sender = o.senderName.empty() ? branchName : o.senderName;
    writePerson(w, "sender", sender, sender, std::string(), std::string());
    w.EndObject();
}

template <typename Record, typename WriteRow>
Reply page(const std::vector<Record>& all, const std::string& day, const Paging& paging, WriteRow writeRow)
{
    // Rows point into all, which outlives every use here, because successList runs both lambdas
    // before page returns.
    std::vector<const Record*> listed;
    for (const Record& record : all) {
        if (!record.deleted && formatDate(record.created) == day)
            listed.push_back(&record);
    }
    // The casts to size_t keep a large page number from overflowing int: page 3 with perPage 20
    // gives first = 40, so rows 40 to 59 are written. A page past the end writes no rows but still
    // reports the full total.
    const std::size_t first = static_cast<std::size_t>(paging.page - 1) * static_cast<std::size_t>(paging.perPage);
    return successList(
        [&](JsonWriter& w) {
            for (std::size_t i = first; i < listed.size() && i < first + paging.perPage; ++i)
                writeRow(w, *listed[i]);
        },
        [&](JsonWriter& w) {
            w.Key("total");
            w.Uint64(listed.size());
            w.Key("perPage");
            w.Int(paging.perPage);
            w.Key("currentPage");
            w.Int(paging.page);
        });
}

} // namespace

Reply awbListRoute(SimState& state, const Incoming& request)
{
    const FormFields fields = requestFields(request);
    if (std::optional<Reply> refused = refuseClientId(fields, state))
        return *refused;
    // The day is read before the paging, so a bad date is reported alone even when the paging
    // fields are bad too.
    const std::optional<std::string> day = readDay(fields, false);
    if (!day)
        return badDay(false);
    Paging paging;
    if (std::optional<Reply> refused = readPaging(fields, paging))
        return *refused;
    // The settings are copied once, so every row of this reply follows the same settings.
    const Knobs knobs = state.knobs();
    // Numbers grow with creation, so the map's order is the order of the day.
    return page(state.awbs(), *day, paging, [&](JsonWriter& w, const AwbRecord& awb) {
        writeAwbListed(w, awb, knobs.awbNumberAsString, knobs.listingWithoutTime);
    });
}

Reply orderListRoute(SimState& state, const Incoming& request)
{
    const FormFields fields = requestFields(request);
    if (std::optional<Reply> refused = refuseClientId(fields, state))
        return *refused;
    // Order listings take the day as d-m-Y, unlike the AWB listing.
    const std::optional<std::string> day = readDay(fields, true);
    if (!day)
        return badDay(true);
    Paging paging;
    if (std::optional<Reply> refused = readPaging(fields, paging))
        return *refused;
    const Knobs knobs = state.knobs();
    return page(state.orders(), *day, paging, [&](JsonWriter& w, const OrderRecord& order) {
        // The branch name is fixed; it stands in as sender for orders that were stored without a
        // sender name.
        writeOrderListed(w, order, knobs.orderIdsAsStrings, knobs.awbNumberAsString, knobs.listingWithoutTime,
                         "FAN Courier - cont test");
    });
}

} // namespace sim
