/*
 * Checks the JSON body of a pickup-order request and builds the PickupOrder it describes. A body
 * that does not parse, or is not an object, gets two fixed errors at once. Otherwise every field
 * is checked in turn and all errors are gathered, so one reply can list them all. The order is
 * filled in even when errors were found, so callers must check errors first.
 */
#include "OrderRequest.h"

#include "AwbRequest.h"
#include "Json.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <regex>

namespace sim {

namespace {

// The five order types accepted, matched without regard to case.
constexpr std::array kOrderTypes { "Standard", "Express Loco 1h", "Express Loco 2h", "Express Loco 4h",
                                   "Express Loco 6h" };

bool sameTextIgnoringCase(const std::string& a, const char* b)
{
    const std::string_view other(b);
    // The four-iterator std::equal also requires equal lengths; the unsigned char cast keeps
    // std::tolower defined for bytes above 127.
    return std::equal(a.begin(), a.end(), other.begin(), other.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool validDate(const std::string& text)
{
    static const std::regex pattern(R"((\d{4})-(\d{2})-(\d{2}))");
    std::smatch match;
    if (!std::regex_match(text, match, pattern))
        return false;
    const int year = std::stoi(match[1]);
    const int month = std::stoi(match[2]);
    const int day = std::stoi(match[3]);
    if (month < 1 || month > 12 || day < 1)
        return false;
    // February holds 29 in the table, but the line below lowers it to 28 in a non-leap year: 2000
    // is a leap year and 1900 is not, so day 29 of month 02 passes only in the first.
    static constexpr std::array<int, 12> days { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int monthDays = month == 2 && !leap ? 28 : days[static_cast<std::size_t>(month - 1)];
    return day <= monthDays;
}

bool validHour(const std::string& text)
{
    // Two-digit hours 00 to 23 and minutes 00 to 59 are accepted, so "9:30" and "24:00" fail.
    static const std::regex pattern(R"(([01]\d|2[0-3]):[0-5]\d)");
    return std::regex_match(text, pattern);
}

} // namespace

OrderRequestCheck checkOrderRequest(const std::string& body, const std::string& accountClientId)
{
    OrderRequestCheck check;
    FieldErrors& errors = check.errors;
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    // Such a body ends the check with exactly these two errors, and no further fields are read.
    if (document.HasParseError() || !document.IsObject()) {
        errors = { { "clientId", "The client id field is required." },
                   { "info.pickupDate", "The info.pickup date field is required." } };
        return check;
    }
    // The client id is checked here from the body.
    checkClientId(jsonAt(document, { "clientId" }), accountClientId, errors);

    PickupOrder& order = check.order;
    order.awbNumber = jsonText(jsonAt(document, { "info", "awbNumber" })).value_or(std::string());
    order.orderType = jsonText(jsonAt(document, { "info", "orderType" })).value_or(std::string());
    // An absent or empty type counts as "Standard". The type is stored as sent, in its own case.
    if (order.orderType.empty())
        order.orderType = "Standard";
    const bool knownType = std::any_of(kOrderTypes.begin(), kOrderTypes.end(),
                                       [&](const char* type) { return sameTextIgnoringCase(order.orderType, type); });
    if (!knownType)
        errors.emplace_back("info.orderType", "The selected info.order type is invalid.");
    else if (!sameTextIgnoringCase(order.orderType, "Standard")) {
        // Every known type except Standard needs a recipient name.
        if (!jsonFilled(jsonAt(document, { "recipient", "name" })))
            errors.emplace_back("recipient.name",
                                "The recipient.name field is required when info.order type is " + order.orderType
                                    + ".");
    }

    // Counts are truncated toward zero, so 0.5 parcels counts as 0; at least one of the two counts
    // must be above zero.
    const int parcels = static_cast<int>(jsonNumber(jsonAt(document, { "info", "packages", "parcel" })).value_or(0));
    const int envelopes =
        static_cast<int>(jsonNumber(jsonAt(document, { "info", "packages", "envelope" })).value_or(0));
    if (parcels <= 0 && envelopes <= 0)
        errors.emplace_back("info.packages", "At least one envelope or parcel is required");
    const std::optional<double> weight = jsonNumber(jsonAt(document, { "info", "weight" }));
    // NaN, infinity, zero and negative weights are refused, and the order's weight then stays 0.
    if (!weight || !std::isfinite(*weight) || *weight <= 0)
        errors.emplace_back("info.weight", "The info.weight must be greater than 0.");
    else
        order.weight = *weight;
    order.parcels = parcels;
    order.envelopes = envelopes;
    order.senderName = jsonText(jsonAt(document, { "sender", "name" })).value_or(std::string());

    const rapidjson::Value* pickupDate = jsonAt(document, { "info", "pickupDate" });
    order.pickupDate = jsonText(pickupDate).value_or(std::string());
    if (order.pickupDate.empty())
        errors.emplace_back("info.pickupDate", "The info.pickup date field is required.");
    else if (!pickupDate->IsString() || !validDate(order.pickupDate))
        errors.emplace_back("info.pickupDate", "The info.pickup date does not match the format Y-m-d.");

    const std::pair<const char*, std::string*> hours[] { { "first", &order.firstHour },
                                                         { "second", &order.secondHour } };
    // Both pickup hours are read and checked the same way as the pickup date, each with its own
    // field name in the errors.
    for (const auto& [name, target] : hours) {
        const rapidjson::Value* hour = jsonAt(document, { "info", "pickupHours", name });
        *target = jsonText(hour).value_or(std::string());
        const std::string field = std::string("info.pickupHours.") + name;
        if (target->empty())
            errors.emplace_back(field, "The info.pickup hours." + std::string(name) + " field is required.");
        else if (!hour->IsString() || !validHour(*target))
            errors.emplace_back(field,
                                "The info.pickup hours." + std::string(name) + " does not match the format H:i.");
    }
    return check;
}

} // namespace sim
