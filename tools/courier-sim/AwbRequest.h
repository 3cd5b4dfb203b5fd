#pragma once

#include "ErrorBodies.h"

#include <optional>
#include <rapidjson/document.h>
#include <string>
#include <vector>

namespace sim {

// What the simulator keeps of one accepted shipment.
struct Shipment
{
    std::string service;
    std::string content;
    std::string observation;
    std::string recipientName;
    std::string recipientContact;
    std::string recipientLocality;
    std::string recipientCounty;
    std::string senderLocality;
    std::string senderName; // the third party the parcel is picked up from, as the day's listing shows it
    double weight = 0;
    int parcels = 0;
    int envelopes = 0;
    double cod = 0;
};

struct ShipmentCheck
{
    std::optional<Shipment> shipment; // set when errors is empty
    FieldErrors errors;
};

struct AwbRequestCheck
{
    FieldErrors requestErrors; // non-empty: the whole request is refused with 422
    std::vector<ShipmentCheck> shipments;
};

// Reads a /intern-awb body the way the courier validates it: the request as a whole, then shipment by shipment.
AwbRequestCheck checkAwbRequest(const std::string& body, const std::string& accountClientId);

// The texts of a shipment of a /intern-awb body, as they stand: empty where missing, none of them checked.
void readShipmentTexts(const rapidjson::Value& item, Shipment& shipment);

// What the courier charges for a shipment, as the creation answer and the day's listing show it.
double awbTariff(const Shipment& shipment);

// Shared with the pickup order: clientId present and equal to the account's.
void checkClientId(const rapidjson::Value* clientId, const std::string& accountClientId, FieldErrors& errors);

} // namespace sim
