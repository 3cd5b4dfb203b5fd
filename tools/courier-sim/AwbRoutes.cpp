/*
 * Answers the courier's AWB creation and deletion routes against the shared simulator state.
 * Creation checks the whole body first and refuses it with 422 if the request itself fails.
 * Otherwise it writes one entry per shipment: an AWB is created for each accepted shipment and an
 * error object is written for each refused one. Deletion reads form fields, checks the client id
 * and the awb field, and maps the state's delete result onto an answer.
 */
#include "ErrorBodies.h"
#include "Json.h"
#include "Routes.h"

#include <cmath>

namespace sim {

namespace {

// Rounds to two decimals, so a tariff of 12 gives a vat of 2.52.
double roundCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Apart from the number, the amounts, packages (parcels plus envelopes) and office (the recipient
// county), every field of the created entry is a fixed value.
void writeCreated(JsonWriter& w, const AwbRecord& awb, bool numberAsString)
{
    const Shipment& shipment = awb.shipment;
    const double tariff = awbTariff(shipment);
    w.StartObject();
    w.Key("awbNumber");
    writeDigits(w, awb.number, numberAsString);
    w.Key("tariff");
    w.Double(tariff);
    w.Key("vat");
    w.Double(roundCents(tariff * 0.21));
    w.Key("packages");
    w.Int(shipment.parcels + shipment.envelopes);
    w.Key("letter");
    w.String("B");
    w.Key("routingCode");
    w.String("0200");
    w.Key("office");
    w.String(shipment.recipientCounty);
    w.Key("visualCode");
    w.String("02-01-01");
    w.Key("estimatedDeliveryTime");
    w.Int(24);
    w.Key("pickUpPointId");
    w.Null();
    w.Key("success");
    w.Bool(true);
    w.Key("errors");
    w.Null();
    w.EndObject();
}

// Unlike the 422 body, each field here maps to a single text, not a list.
void writeRefused(JsonWriter& w, const FieldErrors& errors)
{
    w.StartObject();
    w.Key("awbNumber");
    w.Null();
    w.Key("success");
    w.Bool(false);
    w.Key("errors");
    w.StartObject();
    for (const auto& [field, text] : errors) {
        writeKey(w, field);
        w.String(text);
    }
    w.EndObject();
    w.EndObject();
}

} // namespace

Reply internAwbRoute(SimState& state, const Incoming& request)
{
    const AwbRequestCheck check = checkAwbRequest(jsonBody(request), state.account().clientId);
    if (!check.requestErrors.empty())
        return validationFailed(check.requestErrors);
    const bool numberAsString = state.knobs().awbNumberAsString;
    // Shipments are independent: a refused one does not stop the others.
    return jsonReply(200, writeJson([&](JsonWriter& w) {
                         w.StartObject();
                         w.Key("response");
                         w.StartArray();
                         // AWBs are created while the answer is being written, in the body's
                         // order, so the response array lines up with the shipments sent.
                         for (const ShipmentCheck& shipment : check.shipments) {
                             if (shipment.shipment)
                                 writeCreated(w, state.createAwb(*shipment.shipment), numberAsString);
                             else
                                 writeRefused(w, shipment.errors);
                         }
                         w.EndArray();
                         w.EndObject();
                     }));
}

Reply deleteAwbRoute(SimState& state, const Incoming& request)
{
    const FormFields fields = requestFields(request);
    if (std::optional<Reply> refused = refuseClientId(fields, state))
        return *refused;
    const std::string* awb = fieldValue(fields, "awb");
    if (awb == nullptr || awb->empty())
        return validationFailed({ { "awb", "The awb field is required." } });
    // Both failures answer 422 with a fail body; only a deletion reaches the fixed success body.
    switch (state.deleteAwb(*awb)) {
    case DeleteResult::NotFound:
        return failed(422, "The AWB was not found.");
    case DeleteResult::AlreadyDeleted:
        return failed(422, "The AWB was already deleted.");
    case DeleteResult::Deleted:
        break;
    }
    return jsonReply(200, R"({"status":"success","message":"The AWB was deleted.","data":[]})");
}

} // namespace sim
