/*
 * Creates and cancels pickup orders. Creation hands the JSON body to checkOrderRequest, stores the
 * order and answers 201 with its id. Cancellation checks the client id and the id field, then maps
 * the three outcomes of state.deleteOrder to replies.
 */
#include "ErrorBodies.h"
#include "Json.h"
#include "Routes.h"

namespace sim {

Reply createOrderRoute(SimState& state, const Incoming& request)
{
    const OrderRequestCheck check = checkOrderRequest(jsonBody(request), state.account().clientId);
    if (!check.errors.empty())
        return validationFailed(check.errors);
    const OrderRecord order = state.createOrder(check.order);
    const bool idAsString = state.knobs().orderIdsAsStrings;
    return jsonReply(201, writeJson([&](JsonWriter& w) {
                         w.StartObject();
                         w.Key("status");
                         w.String("success");
                         w.Key("data");
                         w.StartObject();
                         w.Key("id");
                         // The id goes out as a JSON string or a number, depending on the
                         // orderIdsAsStrings setting.
                         writeDigits(w, order.id, idAsString);
                         w.EndObject();
                         w.EndObject();
                     }));
}

Reply deleteOrderRoute(SimState& state, const Incoming& request)
{
    const FormFields fields = requestFields(request);
    if (std::optional<Reply> refused = refuseClientId(fields, state))
        return *refused;
    const std::string* id = fieldValue(fields, "id");
    if (id == nullptr || id->empty())
        return validationFailed({ { "id", "The id field is required." } });
    // Cancelling an order twice gets the already-deleted message the second time, with the same
    // 422 as an unknown id.
    switch (state.deleteOrder(*id)) {
    case DeleteResult::NotFound:
        return failed(422, "The order was not found.");
    case DeleteResult::AlreadyDeleted:
        return failed(422, "The order was already deleted.");
    case DeleteResult::Deleted:
        break;
    }
    return jsonReply(200, R"({"status":"success","message":"The order was cancelled.","data":[]})");
}

} // namespace sim
