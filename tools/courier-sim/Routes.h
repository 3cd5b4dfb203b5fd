#pragma once

#include "Exchange.h"
#include "Json.h"
#include "SimState.h"

#include <functional>
#include <optional>

namespace sim {

// The courier's own routes. Authentication and method checks happen before these are called.
Reply loginRoute(SimState& state, const Incoming& request);
Reply internAwbRoute(SimState& state, const Incoming& request);
Reply deleteAwbRoute(SimState& state, const Incoming& request);
Reply labelRoute(SimState& state, const Incoming& request);
Reply createOrderRoute(SimState& state, const Incoming& request);
Reply deleteOrderRoute(SimState& state, const Incoming& request);
Reply awbTrackingRoute(SimState& state, const Incoming& request);
Reply orderTrackingRoute(SimState& state, const Incoming& request);
// The courier's list of AWB event ids and their names.
Reply awbEventsRoute(SimState& state, const Incoming& request);
// What the courier holds for one day, page by page.
Reply awbListRoute(SimState& state, const Incoming& request);
Reply orderListRoute(SimState& state, const Incoming& request);

// Query fields, then form-body fields: some clients put DELETE parameters in the body.
FormFields requestFields(const Incoming& request);

// 422 when clientId is missing or belongs to another account.
std::optional<Reply> refuseClientId(const FormFields& fields, const SimState& state);

// A JSON body is read only when it is declared as JSON, as the courier's framework does.
std::string jsonBody(const Incoming& request);

// {"status":"success","data":[...]} with the rows that `rows` writes, then the members that `after` writes.
Reply successList(const std::function<void(JsonWriter&)>& rows, const std::function<void(JsonWriter&)>& after = {});

bool wantsEnglish(const FormFields& fields);

} // namespace sim
