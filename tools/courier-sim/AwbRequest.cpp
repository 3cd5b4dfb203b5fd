/*
 * Validates a JSON request to create AWBs for a courier simulator. checkAwbRequest parses the body
 * and checks clientId against the account and that shipments is a non-empty array. Request errors
 * stop it before any shipment is looked at. Otherwise checkShipment validates each item,
 * collecting messages keyed by dotted field paths. A Shipment is filled, including its texts from
 * readShipmentTexts, only when its item had no errors. awbTariff prices a shipment from its weight
 * and cash on delivery.
 */
#include "AwbRequest.h"

#include "Json.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

namespace sim {

namespace {

// The services a shipment may name, matched without regard to ASCII case.
constexpr std::array kServices {
    "Standard",
    "Cont Colector",
    "RedCode",
    "Red code-Cont Colector",
    "Express Loco 1H",
    "Express Loco 2H",
    "Express Loco 4H",
    "Express Loco 6H",
    "Express Loco 1H-Cont Colector",
    "Express Loco 2H-Cont Colector",
    "Express Loco 4H-Cont Colector",
    "Express Loco 6H-Cont Colector",
    "Export",
    "Export-Cont Colector",
    "CollectPoint",
    "CollectPoint Cont Colector",
    "FANbox",
    "FANbox Cont Colector",
    "Produse Albe",
    "Produse Albe-Cont Colector",
    "Transport Marfa",
    "Transport Marfa-Cont Colector",
    "Transport Marfa Produse Albe",
    "Transport Marfa Produse Albe-Cont Colector",
};

bool sameText(std::string_view a, std::string_view b)
{
    // The four-iterator form of std::equal returns false when the lengths differ, so a prefix does
    // not match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

template <std::size_t N>
bool oneOf(const std::string& value, const std::array<const char*, N>& allowed)
{
    return std::any_of(allowed.begin(), allowed.end(), [&](const char* item) { return sameText(value, item); });
}

// Only digits and " +-./()" are allowed, and the digit count must be 6 to 15: "(021) 123.45.67"
// has 9 digits and passes.
bool validPhone(const std::string& phone)
{
    int digits = 0;
    for (const char c : phone) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            ++digits;
        else if (std::string_view(" +-./()").find(c) == std::string_view::npos)
            return false;
    }
    return digits >= 6 && digits <= 15;
}

int countOf(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
    // When jsonNumber gives no value, the count is 0. Otherwise it is truncated, so 2.9 counts as
    // 2.
    const std::optional<double> number = jsonNumber(jsonAt(root, path));
    return number ? static_cast<int>(*number) : 0;
}

ShipmentCheck checkShipment(const rapidjson::Value& item)
{
    ShipmentCheck check;
    FieldErrors& errors = check.errors;
    // A non-object stops at once with this single error.
    if (!item.IsObject()) {
        errors.emplace_back("info", "The shipment must be an object.");
        return check;
    }
    Shipment shipment;
    const rapidjson::Value* service = jsonAt(item, { "info", "service" });
    // The service is stored only when valid, and it keeps the request's spelling, not the list's.
    if (!jsonFilled(service))
        errors.emplace_back("info.service", "The info.service field is required.");
    else if (!oneOf(service->GetString(), kServices))
        errors.emplace_back("info.service", "The selected info.service is invalid.");
    else
        shipment.service = service->GetString();

    shipment.parcels = countOf(item, { "info", "packages", "parcel" });
    shipment.envelopes = countOf(item, { "info", "packages", "envelope" });
    // Either kind being positive is enough; a negative count counts as none.
    if (shipment.parcels <= 0 && shipment.envelopes <= 0)
        errors.emplace_back("info.parcels", "At least one envelope or parcel is required");

    const std::optional<double> weight = jsonNumber(jsonAt(item, { "info", "weight" }));
    // The weight must be a finite number above zero.
    if (!weight || !std::isfinite(*weight) || *weight <= 0)
        errors.emplace_back("info.weight", "The info.weight must be greater than 0.");
    else
        shipment.weight = *weight;

    const rapidjson::Value* cod = jsonAt(item, { "info", "cod" });
    // An absent, null or empty-string cod means no cash on delivery, and shipment.cod keeps its
    // default.
    const bool emptyCod = cod == nullptr || cod->IsNull() || (cod->IsString() && cod->GetStringLength() == 0);
    if (!emptyCod) {
        const std::optional<double> amount = jsonNumber(cod);
        if (!amount || *amount < 0)
            errors.emplace_back("info.cod", "The info.cod must be a number.");
        else
            shipment.cod = *amount;
    }

    if (!jsonFilled(jsonAt(item, { "recipient", "name" })))
        errors.emplace_back("recipient.name", "The recipient.name field is required.");
    if (!jsonFilled(jsonAt(item, { "recipient", "address", "county" })))
        errors.emplace_back("recipient.address.county", "County is invalid");
    if (!jsonFilled(jsonAt(item, { "recipient", "address", "locality" })))
        errors.emplace_back("recipient.address.locality", "Locality is invalid");
    const rapidjson::Value* phone = jsonAt(item, { "recipient", "phone" });
    if (!jsonFilled(phone) || !validPhone(phone->GetString()))
        errors.emplace_back("recipient.phone", "Phone is invalid");
    const rapidjson::Value* streetNo = jsonAt(item, { "recipient", "address", "streetNo" });
    // streetNo may be left out, but when present it must be a string.
    if (streetNo != nullptr && !streetNo->IsString())
        errors.emplace_back("recipient.address.streetNo", "The recipient.address.streetNo must be a string.");

    // Texts are read and check.shipment is assigned only for an item without errors.
    if (errors.empty()) {
        readShipmentTexts(item, shipment);
        check.shipment = std::move(shipment);
    }
    return check;
}

} // namespace

void readShipmentTexts(const rapidjson::Value& item, Shipment& shipment)
{
    shipment.content = jsonTextAt(item, { "info", "content" });
    shipment.observation = jsonTextAt(item, { "info", "observation" });
    shipment.recipientName = jsonTextAt(item, { "recipient", "name" });
    shipment.recipientContact = jsonTextAt(item, { "recipient", "contactPerson" });
    shipment.recipientLocality = jsonTextAt(item, { "recipient", "address", "locality" });
    shipment.recipientCounty = jsonTextAt(item, { "recipient", "address", "county" });
    shipment.senderLocality = jsonTextAt(item, { "sender", "address", "locality" });
    shipment.senderName = jsonTextAt(item, { "sender", "name" });
}

double awbTariff(const Shipment& shipment)
{
    // 14.5 plus 2.35 per started kilogram plus 1% of cod, rounded to cents: weight 1.2 and cod 250
    // give 14.5 + 4.70 + 2.50 = 21.70.
    return std::round((14.5 + 2.35 * std::ceil(shipment.weight) + shipment.cod * 0.01) * 100.0) / 100.0;
}

void checkClientId(const rapidjson::Value* clientId, const std::string& accountClientId, FieldErrors& errors)
{
    // A missing or empty id is "required". Any other id must equal the account's exactly, case
    // included.
    const std::optional<std::string> text = jsonText(clientId);
    if (!text || text->empty())
        errors.emplace_back("clientId", "The client id field is required.");
    else if (*text != accountClientId)
        errors.emplace_back("clientId", "The selected client id is invalid.");
}

AwbRequestCheck checkAwbRequest(const std::string& body, const std::string& accountClientId)
{
    AwbRequestCheck check;
    rapidjson::Document document;
    // Parsing with the length uses the whole string, not only the part before the first null byte.
    document.Parse(body.c_str(), body.size());
    if (document.HasParseError() || !document.IsObject()) {
        // An unreadable body reaches validation as an empty request.
        check.requestErrors = { { "clientId", "The client id field is required." },
                                { "shipments", "The shipments field is required." } };
        return check;
    }
    checkClientId(jsonAt(document, { "clientId" }), accountClientId, check.requestErrors);
    const rapidjson::Value* shipments = jsonAt(document, { "shipments" });
    // A missing, non-array or empty shipments value gives the same error.
    if (shipments == nullptr || !shipments->IsArray() || shipments->Empty())
        check.requestErrors.emplace_back("shipments", "The shipments field is required.");
    // Request errors return before any shipment is checked, so check.shipments stays empty.
    if (!check.requestErrors.empty())
        return check;
    // One check per item, in request order, so the results line up with the items' positions.
    for (const rapidjson::Value& item : shipments->GetArray())
        check.shipments.push_back(checkShipment(item));
    return check;
}

} // namespace sim
