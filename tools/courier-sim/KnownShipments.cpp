/*
 * Rebuilds AWBs and pickup orders from exported client rows so that a fresh SimState knows them.
 * Each non-blank line is parsed as one row. The AWB comes from its json_awb text, its path from
 * the recipient name, and its shown events from the stored status matched against that path. The
 * order, when the row has one, takes its course from the same recipient name, so the AWB is built
 * first. Missing or malformed pieces fall back to defaults instead of failing.
 */
#include "KnownShipments.h"

#include "Json.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace sim {

namespace {

// A timestamp as row_to_json writes it ("2025-11-20T10:15:00", maybe with fractions), read as local time.
SystemTime timeOf(const std::string& text)
{
    std::tm tm {};
    // Fractions and any zone suffix are ignored. Text that does not yield six fields, such as an
    // empty one, falls back to the current time.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec)
        != 6)
        return std::chrono::system_clock::now();
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // mktime wants years since 1900 and 0-based months, and -1 lets it decide daylight saving
    // itself.
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    return seconds == -1 ? std::chrono::system_clock::now() : std::chrono::system_clock::from_time_t(seconds);
}

// The sent JSON is read leniently: what the client stored may be older or thinner than what the simulator checks.
Shipment shipmentOf(const std::string& sentJson)
{
    Shipment shipment;
    rapidjson::Document document;
    document.Parse(sentJson.c_str(), sentJson.size());
    if (document.HasParseError() || !document.IsObject())
        return shipment;
    const rapidjson::Value* shipments = jsonAt(document, { "shipments" });
    // Only the first shipment of the array is read; absent numbers become 0.
    if (shipments == nullptr || !shipments->IsArray() || shipments->Empty() || !(*shipments)[0].IsObject())
        return shipment;
    const rapidjson::Value& item = (*shipments)[0];
    shipment.service = jsonTextAt(item, { "info", "service" });
    shipment.weight = jsonNumber(jsonAt(item, { "info", "weight" })).value_or(0);
    shipment.parcels = static_cast<int>(jsonNumber(jsonAt(item, { "info", "packages", "parcel" })).value_or(0));
    shipment.envelopes = static_cast<int>(jsonNumber(jsonAt(item, { "info", "packages", "envelope" })).value_or(0));
    shipment.cod = jsonNumber(jsonAt(item, { "info", "cod" })).value_or(0);
    readShipmentTexts(item, shipment);
    return shipment;
}

PickupOrder orderOf(const std::string& sentJson, const std::string& awbNumber)
{
    PickupOrder order;
    order.awbNumber = awbNumber;
    order.orderType = "Standard";
    rapidjson::Document document;
    document.Parse(sentJson.c_str(), sentJson.size());
    if (document.HasParseError() || !document.IsObject())
        return order;
    const std::string type = jsonTextAt(document, { "info", "orderType" });
    if (!type.empty())
        order.orderType = type;
    order.pickupDate = jsonTextAt(document, { "info", "pickupDate" });
    order.firstHour = jsonTextAt(document, { "info", "pickupHours", "first" });
    order.secondHour = jsonTextAt(document, { "info", "pickupHours", "second" });
    return order;
}

AwbRecord awbOf(const rapidjson::Value& row, const std::string& number)
{
    AwbRecord awb;
    awb.number = number;
    awb.shipment = shipmentOf(jsonTextAt(row, { "json_awb" }));
    awb.path = pathForRecipient(awb.shipment.recipientName);
    awb.created = timeOf(jsonTextAt(row, { "data_ins_awb" }));
    const std::vector<AwbEventDef>& path = awbEvents(awb.path);
    const std::string status = jsonTextAt(row, { "status_awb" });
    int shown = 0;
    // Finds the first event of the path whose name equals the stored status; shown is its 1-based
    // position, or 0 when none matches. On Delivery, "Expeditie in livrare" is the sixth event, so
    // six events show and step is 7.
    for (std::size_t i = 0; i < path.size() && shown == 0; ++i) {
        if (status == path[i].name)
            shown = static_cast<int>(i) + 1;
    }
    showAwbEvents(awb, shown);
    awb.step = shown > 0 ? shown + 1 : 0;
    return awb;
}

OrderRecord orderOf(const rapidjson::Value& row, const std::string& id, const AwbRecord& awb)
{
    const std::string& awbNumber = awb.number;
    OrderRecord record;
    record.id = id;
    long long numeric = 0;
    // Only a canonical decimal id counts as a number: "42" goes to orderNumber(42), while "042" or
    // "A7" become "SI042" and "SIA7".
    const bool isNumber = std::sscanf(id.c_str(), "%lld", &numeric) == 1 && std::to_string(numeric) == id;
    record.number = isNumber ? orderNumber(numeric) : "SI" + id;
    record.order = orderOf(jsonTextAt(row, { "json_order" }), awbNumber);
    record.created = timeOf(jsonTextAt(row, { "data_ins_order" }));
    // The course comes from the AWB's recipient, not from the order JSON.
    record.course = courseForRecipient(awb.shipment.recipientName);
    const std::vector<OrderEventDef>& events = orderEvents(record.course);
    const std::string status = jsonTextAt(row, { "status_order" });
    int shown = 0;
    for (std::size_t i = 0; i < events.size() && shown == 0; ++i) {
        if (status == events[i].nameRo)
            shown = static_cast<int>(i) + 1;
    }
    showOrderEvents(record, shown);
    // Unlike the AWB, the order's step is the count shown itself.
    record.step = shown;
    return record;
}

} // namespace

KnownCount learnShipments(SimState& state, std::istream& rows)
{
    KnownCount count;
    std::string line;
    while (std::getline(rows, line)) {
        // Blank lines are skipped without being counted.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        rapidjson::Document row;
        row.Parse(line.c_str(), line.size());
        const std::string number =
            row.HasParseError() || !row.IsObject() ? std::string() : jsonTextAt(row, { "nr_awb" });
        if (number.empty()) {
            ++count.unreadable;
            continue;
        }
        const AwbRecord awb = awbOf(row, number);
        // An order is tried even when adoptAwb refused the AWB, and each is counted only when
        // adopted.
        if (state.adoptAwb(awb))
            ++count.awbs;
        const std::string id = jsonTextAt(row, { "id_order" });
        if (!id.empty() && state.adoptOrder(orderOf(row, id, awb)))
            ++count.orders;
    }
    return count;
}

KnownCount learnShipmentsFromFile(SimState& state, const std::string& path)
{
    std::ifstream file(path);
    // Only a failure to open throws; bad lines in a readable file just raise the unreadable count.
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return learnShipments(state, file);
}

} // namespace sim
