/*
 * Answers the AWB tracking, AWB event catalogue and order tracking requests as JSON lists. Each
 * tracking route reads the form fields, lets refuseClientId turn the request away, requires a
 * non-empty array field, then writes one row per id chosen and ordered by answeredIds, looking
 * each one up in SimState. Ids that are not found get a row that carries a message instead of
 * events, in English or Romanian as wantsEnglish decides.
 */
#include "ErrorBodies.h"
#include "Json.h"
#include "Routes.h"

#include <algorithm>
#include <random>

namespace sim {

namespace {

// A row without events: the AWB or order is unknown, or nothing has happened to it yet.
void writeAwbMessageRow(JsonWriter& w, const std::string& number, const std::string& content,
                        const std::string& message)
{
    w.StartObject();
    w.Key("content");
    w.String(content);
    w.Key("awbNumber");
    w.String(number);
    w.Key("message");
    w.String(message);
    w.EndObject();
}

void writeOrderMessageRow(JsonWriter& w, const std::string& id, const std::string& message)
{
    w.StartObject();
    w.Key("orderId");
    w.String(id);
    w.Key("orderNumber");
    w.String("");
    w.Key("message");
    w.String(message);
    w.EndObject();
}

void writeAwbRow(JsonWriter& w, const AwbRecord& awb, const Knobs& knobs)
{
    // Precondition: events is not empty, which awbTrackingRoute checks before calling this.
    const ShownEvent& last = awb.events.back();
    // A last event "S2" counts as delivery and fills the confirmation name, the confirmation date
    // and OTD; otherwise these stay empty.
    const bool delivered = last.id == "S2";
    const std::string noText;
    w.StartObject();
    w.Key("awbNumber");
    writeDigits(w, awb.number, knobs.awbNumberAsString);
    w.Key("content");
    w.String(awb.shipment.content);
    w.Key("date");
    // Only the day of creation is kept, and the time is always written as midnight.
    w.String(formatDate(awb.created) + " 00:00:00");
    // These five keys are always present, each with an empty string.
    for (const char* empty :
         { "paymentDate", "returnAwbNumber", "redirectionAwbNumber", "reimbursementAwbNumber", "oPODAwbNumber" }) {
        w.Key(empty);
        w.String(noText);
    }
    w.Key("confirmation");
    w.StartObject();
    w.Key("name");
    // The contact person is named as signer when one is given, otherwise the recipient.
    const std::string& signer =
        awb.shipment.recipientContact.empty() ? awb.shipment.recipientName : awb.shipment.recipientContact;
    w.String(delivered ? signer : noText);
    w.Key("date");
    // The first ten characters of the last event's date string.
    w.String(delivered ? last.date.substr(0, 10) : noText);
    w.EndObject();
    w.Key("OTD");
    w.String(delivered ? "24H" : "");
    w.Key("events");
    w.StartArray();
    for (const ShownEvent& event : awb.events) {
        w.StartObject();
        w.Key("id");
        w.String(event.id);
        w.Key("name");
        w.String(awbEventNameNow(event.id, event.name, knobs.awbEventNames));
        w.Key("location");
        w.String(event.location);
        w.Key("date");
        w.String(event.date);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

const char* orderEventName(const std::string& id, bool english)
{
    // Searches the events of the three courses in turn; the first definition whose numeric id,
    // written as text, equals the event id gives the name.
    for (const OrderCourse course : { OrderCourse::PickedUp, OrderCourse::NotPickedUp, OrderCourse::SenderNotFound }) {
        for (const OrderEventDef& def : orderEvents(course)) {
            if (std::to_string(def.id) == id)
                return english ? def.nameEn : def.nameRo;
        }
    }
    // An id found in none of the three courses is named as the cancelled event.
    return english ? orderCancelledEvent().nameEn : orderCancelledEvent().nameRo;
}

void writeOrderRow(JsonWriter& w, const OrderRecord& order, const Knobs& knobs, bool english)
{
    w.StartObject();
    w.Key("orderId");
    // The orderIdsAsStrings knob decides how writeDigits writes the id, here and for each event
    // id.
    writeDigits(w, order.id, knobs.orderIdsAsStrings);
    w.Key("orderNumber");
    w.String(order.number);
    w.Key("message");
    w.String("");
    w.Key("events");
    w.StartArray();
    for (const ShownEvent& event : order.events) {
        w.StartObject();
        w.Key("id");
        writeDigits(w, event.id, knobs.orderIdsAsStrings);
        w.Key("name");
        w.String(orderEventName(event.id, english));
        w.Key("date");
        w.String(event.date);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// The ids that get a row, in the order the rows come back: the real service documents no maximum per request and
// no order of the rows.
std::vector<std::string> answeredIds(std::vector<std::string> ids, const Knobs& knobs)
{
    // A maxTrack of 0 or less means no limit; otherwise the surplus is cut from the end, e.g. 5
    // ids with maxTrack 3 keep the first three. The cut comes before reversing or shuffling, so
    // the dropped ids are always the last ones asked.
    if (knobs.maxTrack > 0 && ids.size() > static_cast<std::size_t>(knobs.maxTrack))
        ids.resize(static_cast<std::size_t>(knobs.maxTrack));
    if (knobs.trackRowOrder == "reversed") {
        std::reverse(ids.begin(), ids.end());
    } else if (knobs.trackRowOrder == "shuffled") {
        // thread_local gives each thread its own generator without a lock. Any value other than
        // "reversed" or "shuffled" keeps the request order.
        thread_local std::mt19937 random { std::random_device {}() };
        std::shuffle(ids.begin(), ids.end(), random);
    }
    return ids;
}

} // namespace

Reply awbTrackingRoute(SimState& state, const Incoming& request)
{
    const FormFields fields = requestFields(request);
    // The refusal comes before validation, so a refused client id wins over a missing awb field.
    if (std::optional<Reply> refused = refuseClientId(fields, state))
        return *refused;
    const std::vector<std::string> numbers = arrayValues(fields, "awb");
    if (numbers.empty())
        return validationFailed({ { "awb", "The awb field is required." } });
    const bool english = wantsEnglish(fields);
    // A copy taken once, so every row of this answer follows the same settings.
    const Knobs knobs = state.knobs();
    return successList([&](JsonWriter& w) {
        for (const std::string& number : answeredIds(numbers, knobs)) {
            // Three cases: a number not found, one registered without events yet, and one with
            // events.
            const std::optional<AwbRecord> awb = state.trackAwb(number);
            if (!awb)
                writeAwbMessageRow(w, number, "", english ? "The AWB was not found" : "AWB-ul nu a fost gasit.");
            else if (awb->events.empty())
                writeAwbMessageRow(w, number, awb->shipment.content,
                                   english ? "The AWB has been registerd by sender"
                                           : "AWB-ul a fost inregistrat de catre clientul expeditor");
            else
                writeAwbRow(w, *awb, knobs);
        }
    });
}

Reply awbEventsRoute(SimState& state, const Incoming&)
{
    // Romanian names whatever the language asked: the English ones were never captured.
    const Knobs knobs = state.knobs();
    return successList([&](JsonWriter& w) {
        // Rows follow the order of awbEventCatalogue; no request field is read, so no client id
        // check applies here.
        for (const AwbEventName& event : awbEventCatalogue()) {
            w.StartObject();
            w.Key("id");
            w.String(event.id);
            w.Key("name");
            w.String(awbEventNameNow(event.id, event.name, knobs.awbEventNames));
            w.EndObject();
        }
    });
}

Reply orderTrackingRoute(SimState& state, const Incoming& request)
{
    const FormFields fields = requestFields(request);
    if (std::optional<Reply> refused = refuseClientId(fields, state))
        return *refused;
    const std::vector<std::string> ids = arrayValues(fields, "orderId");
    if (ids.empty())
        return validationFailed({ { "orderId", "The order id field is required." } });
    const bool english = wantsEnglish(fields);
    const Knobs knobs = state.knobs();
    return successList([&](JsonWriter& w) {
        for (const std::string& id : answeredIds(ids, knobs)) {
            const std::optional<OrderRecord> order = state.trackOrder(id);
            // An order that is not found still gets a row, with an empty orderNumber and no
            // events.
            if (order)
                writeOrderRow(w, *order, knobs, english);
            else
                writeOrderMessageRow(w, id, english ? "The order was not found" : "Comanda nu a fost gasita.");
        }
    });
}

} // namespace sim
