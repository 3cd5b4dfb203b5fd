/*
 * Serves the test-facing control routes under one path prefix, dispatching on the route left after
 * the prefix and on the method. Each handler reads or changes the shared state, the script queue
 * or the request log. Malformed bodies are answered with 400 through controlError. Reset clears
 * all three and then runs the owner's callback.
 */
#include "ControlApi.h"

#include "Json.h"

namespace sim {

namespace {

const std::string kPrefix = "/__control";

Reply ok()
{
    return jsonReply(200, R"({"status":"ok"})");
}

} // namespace

ControlApi::ControlApi(SimState& state, ScriptQueue& scripts, RequestLog& log, std::function<void()> onReset)
    : m_state(state)
    , m_scripts(scripts)
    , m_log(log)
    , m_onReset(std::move(onReset))
{ }

bool ControlApi::isControlPath(const std::string& path)
{
    const std::string route = normalisedPath(path);
    // Matches the prefix alone or the prefix followed by '/', so "/__control/x" counts but
    // "/__controlx" does not.
    return route == kPrefix || route.compare(0, kPrefix.size() + 1, kPrefix + "/") == 0;
}

Reply ControlApi::handle(const Incoming& request)
{
    // Expects a path that isControlPath has accepted; what remains, such as "/reset", is matched
    // below.
    const std::string route = normalisedPath(request.path).substr(kPrefix.size());
    const std::string& method = request.method;
    if (route == "/reset" && method == "POST")
        return reset();
    if (route == "/log" && method == "GET")
        return jsonReply(200, m_log.json(fieldValue(request.queryFields, "changes") != nullptr));
    if (route == "/script" && method == "POST")
        return script(request);
    if (route == "/script" && method == "GET")
        return jsonReply(200, R"({"pending":)" + std::to_string(m_scripts.pending()) + "}");
    if (route == "/script" && method == "DELETE") {
        m_scripts.clear();
        return ok();
    }
    if (route == "/config" && (method == "POST" || method == "GET"))
        return config(request);
    if (route == "/state" && method == "GET")
        return jsonReply(200, stateJson(m_state));
    if (route == "/connections" && method == "GET")
        return jsonReply(200, R"({"connections":)" + std::to_string(m_log.connections()) + "}");
    if (route == "/expire-tokens" && method == "POST") {
        m_state.expireTokens();
        return ok();
    }
    if (route == "/tracking" && method == "POST")
        return tracking(request);
    if (route == "/age" && method == "POST")
        return age(request);
    // Unknown routes and wrong methods both fall through to this same 404 body.
    return jsonReply(404, R"({"message":"Not found"})");
}

Reply ControlApi::reset()
{
    // The scripts and the log are emptied before the state resets, and the callback runs last,
    // after everything has been cleared.
    m_scripts.clear();
    m_log.clear();
    m_state.reset();
    m_onReset();
    return ok();
}

Reply ControlApi::script(const Incoming& request)
{
    ScriptedAnswer answer;
    if (const std::optional<std::string> error = parseScriptedAnswer(request.body, answer))
        return controlError(*error);
    m_scripts.add(std::move(answer));
    return ok();
}

Reply ControlApi::config(const Incoming& request)
{
    // Works on a copy that applyKnobs leaves untouched on error, so a refused POST changes
    // nothing; a GET just reports the current knobs.
    Knobs knobs = m_state.knobs();
    if (request.method == "POST") {
        if (const std::optional<std::string> error = applyKnobs(request.body, knobs))
            return controlError(*error);
        m_state.setKnobs(knobs);
    }
    return jsonReply(200, knobsJson(knobs));
}

Reply ControlApi::age(const Incoming& request)
{
    rapidjson::Document body;
    body.Parse(request.body.c_str(), request.body.size());
    const std::optional<double> seconds = jsonNumber(body.IsObject() ? jsonAt(body, { "seconds" }) : nullptr);
    if (!seconds || *seconds < 0)
        return controlError("\"seconds\" (a number, 0 or more) is required");
    // Fractions are truncated toward zero: 2.9 seconds ages the state by 2.
    m_state.age(std::chrono::seconds(static_cast<long long>(*seconds)));
    return ok();
}

Reply ControlApi::tracking(const Incoming& request)
{
    rapidjson::Document body;
    body.Parse(request.body.c_str(), request.body.size());
    const std::optional<double> events = jsonNumber(body.IsObject() ? jsonAt(body, { "events" }) : nullptr);
    if (!events)
        return controlError("\"events\" (a number) is required");
    // Truncated the same way as in age, so 3.7 events asks for 3; the range check is left to the
    // state, which answers false when it fails.
    const int count = static_cast<int>(*events);
    // An awbNumber wins over an orderId when both are given, and only the AWB form reads a path.
    if (const std::optional<std::string> awb = jsonText(jsonAt(body, { "awbNumber" }))) {
        std::optional<TrackingPath> path;
        if (const std::optional<std::string> name = jsonText(jsonAt(body, { "path" }))) {
            TrackingPath parsed {};
            if (!parseTrackingPath(*name, parsed))
                return controlError("\"path\" must be \"delivery\" or \"return\"");
            path = parsed;
        }
        return m_state.setAwbProgress(*awb, count, path) ? ok() : controlError("unknown AWB or events out of range");
    }
    if (const std::optional<std::string> order = jsonText(jsonAt(body, { "orderId" })))
        return m_state.setOrderProgress(*order, count) ? ok() : controlError("unknown order or events out of range");
    return controlError("\"awbNumber\" or \"orderId\" is required");
}

} // namespace sim
