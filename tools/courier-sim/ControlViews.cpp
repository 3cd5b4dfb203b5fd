/*
 * Builds the control interface's JSON views and parses its configuration bodies. knobsJson writes
 * the current knobs, and stateJson writes a snapshot of every AWB and order with the knobs view
 * embedded unchanged. applyKnobs checks each member's name, type and range on a copy and copies it
 * back only when all of them pass. controlError gives every refusal the same 400 shape.
 */
#include "ControlApi.h"

#include "Json.h"

namespace sim {

Reply controlError(const std::string& text)
{
    return jsonReply(400, writeJson([&](JsonWriter& w) {
                         w.StartObject();
                         w.Key("error");
                         w.String(text);
                         w.EndObject();
                     }));
}

std::string knobsJson(const Knobs& knobs)
{
    return writeJson([&](JsonWriter& w) {
        w.StartObject();
        w.Key("tokenLifetimeSec");
        w.Int64(knobs.tokenLifetimeSec);
        w.Key("orderIdsAsStrings");
        w.Bool(knobs.orderIdsAsStrings);
        w.Key("awbNumberAsString");
        w.Bool(knobs.awbNumberAsString);
        w.Key("trackingPath");
        // An unset tracking path is shown as "auto", the same word applyKnobs reads back to unset
        // it.
        w.String(knobs.trackingPath ? trackingPathName(*knobs.trackingPath) : "auto");
        w.Key("labelErrorStatus");
        w.Int(knobs.labelErrorStatus);
        w.Key("latencyMs");
        w.Int(knobs.latencyMs);
        w.Key("maxTrack");
        w.Int(knobs.maxTrack);
        w.Key("trackRowOrder");
        w.String(knobs.trackRowOrder);
        w.Key("listingWithoutTime");
        w.Bool(knobs.listingWithoutTime);
        w.Key("awbEventNames");
        w.StartObject();
        for (const auto& [id, name] : knobs.awbEventNames) {
            w.Key(id.c_str(), static_cast<rapidjson::SizeType>(id.size()));
            w.String(name);
        }
        w.EndObject();
        w.EndObject();
    });
}

std::optional<std::string> applyKnobs(const std::string& json, Knobs& knobs)
{
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    // Invalid JSON and a top level that is not an object get the same message.
    if (document.HasParseError() || !document.IsObject())
        return "the configuration must be a JSON object";
    // Changes go into a copy, and any refused member returns before knobs is touched, so a body
    // applies entirely or not at all.
    Knobs changed = knobs;
    for (const auto& member : document.GetObject()) {
        const std::string name = member.name.GetString();
        const rapidjson::Value& value = member.value;
        if (name == "tokenLifetimeSec" && value.IsInt64() && value.GetInt64() >= 0) {
            changed.tokenLifetimeSec = value.GetInt64();
        } else if (name == "orderIdsAsStrings" && value.IsBool()) {
            changed.orderIdsAsStrings = value.GetBool();
        } else if (name == "awbNumberAsString" && value.IsBool()) {
            changed.awbNumberAsString = value.GetBool();
        } else if (name == "listingWithoutTime" && value.IsBool()) {
            changed.listingWithoutTime = value.GetBool();
        } else if (name == "labelErrorStatus" && value.IsInt() && value.GetInt() >= 100 && value.GetInt() <= 999) {
            changed.labelErrorStatus = value.GetInt();
        } else if (name == "latencyMs" && value.IsInt() && value.GetInt() >= 0 && value.GetInt() <= 60000) {
            changed.latencyMs = value.GetInt();
        } else if (name == "maxTrack" && value.IsInt() && value.GetInt() >= 0) {
            changed.maxTrack = value.GetInt();
        } else if (name == "trackRowOrder" && value.IsString()) {
            const std::string order = value.GetString();
            // Only a string outside the three orders gets this specific message; a value that is
            // not a string falls to the generic one.
            if (order != "asked" && order != "reversed" && order != "shuffled")
                return "trackRowOrder must be \"asked\", \"reversed\" or \"shuffled\"";
            changed.trackRowOrder = order;
        } else if (name == "awbEventNames" && value.IsObject()) {
            // The whole set: an empty object gives every event its catalogue name back.
            changed.awbEventNames.clear();
            for (const auto& renamed : value.GetObject()) {
                // Every new name must be a non-empty string; one bad entry refuses the whole body.
                if (!renamed.value.IsString() || renamed.value.GetStringLength() == 0)
                    return "awbEventNames maps an event id to a name that is not empty";
                changed.awbEventNames[renamed.name.GetString()] = renamed.value.GetString();
            }
        } else if (name == "trackingPath" && value.IsString()) {
            TrackingPath path {};
            // "auto" is checked before parseTrackingPath, so it clears the knob instead of being
            // parsed.
            if (value.GetString() == std::string("auto"))
                changed.trackingPath.reset();
            else if (parseTrackingPath(value.GetString(), path))
                changed.trackingPath = path;
            else
                return "trackingPath must be \"delivery\", \"return\", \"notShipped\", \"deliveryProblem\", \"stuck\" "
                       "or \"auto\"";
        } else {
            // Reached both by unknown names and by known names whose value fails its type or range
            // test, so "latencyMs": 70000 or "labelErrorStatus": 42 are reported here.
            return "unknown or invalid member \"" + name + "\"";
        }
    }
    knobs = changed;
    return std::nullopt;
}

std::string stateJson(const SimState& state)
{
    // Copies of the records and the knobs text are taken before writing starts, so the writer only
    // reads these locals.
    const std::vector<AwbRecord> awbs = state.awbs();
    const std::vector<OrderRecord> orders = state.orders();
    const std::string knobs = knobsJson(state.knobs());
    return writeJson([&](JsonWriter& w) {
        w.StartObject();
        w.Key("awbs");
        w.StartArray();
        for (const AwbRecord& awb : awbs) {
            w.StartObject();
            w.Key("awbNumber");
            w.String(awb.number);
            w.Key("deleted");
            w.Bool(awb.deleted);
            w.Key("trackingPath");
            w.String(trackingPathName(awb.path));
            w.Key("events");
            // Reports how many events each record holds, not the events themselves.
            w.Int(static_cast<int>(awb.events.size()));
            w.Key("service");
            w.String(awb.shipment.service);
            w.Key("recipient");
            w.String(awb.shipment.recipientName);
            w.Key("observation");
            w.String(awb.shipment.observation);
            w.Key("locality");
            w.String(awb.shipment.recipientLocality);
            w.Key("county");
            w.String(awb.shipment.recipientCounty);
            w.Key("weight");
            w.Double(awb.shipment.weight);
            w.Key("parcels");
            w.Int(awb.shipment.parcels);
            w.Key("envelopes");
            w.Int(awb.shipment.envelopes);
            w.EndObject();
        }
        w.EndArray();
        w.Key("orders");
        w.StartArray();
        for (const OrderRecord& order : orders) {
            w.StartObject();
            w.Key("id");
            w.String(order.id);
            w.Key("awbNumber");
            w.String(order.order.awbNumber);
            w.Key("deleted");
            w.Bool(order.deleted);
            w.Key("events");
            w.Int(static_cast<int>(order.events.size()));
            w.Key("orderType");
            w.String(order.order.orderType);
            w.Key("pickupDate");
            w.String(order.order.pickupDate);
            w.Key("pickupHours");
            // Joins the two hours with a dash, so "09" and "17" give "09-17".
            w.String(order.order.firstHour + "-" + order.order.secondHour);
            w.EndObject();
        }
        w.EndArray();
        w.Key("tokens");
        w.Uint64(state.tokenCount());
        w.Key("knobs");
        // The knobs text is already a JSON object, so it is inserted as raw output instead of
        // being serialised again.
        w.RawValue(knobs.c_str(), knobs.size(), rapidjson::kObjectType);
        w.EndObject();
    });
}

} // namespace sim
