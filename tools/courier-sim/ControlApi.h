/*
 * Declares the control interface, which keeps references to the state, the script queue and the
 * request log it was built with. It also declares the helpers that turn the knobs and the state
 * into JSON and that parse knob changes.
 */
#pragma once

#include "Exchange.h"
#include "RequestLog.h"
#include "ScriptQueue.h"
#include "SimState.h"

#include <functional>
#include <optional>

namespace sim {

// The test-side interface under /__control/: no token, never logged.
class ControlApi
{
public:
    ControlApi(SimState& state, ScriptQueue& scripts, RequestLog& log, std::function<void()> onReset);

    static bool isControlPath(const std::string& path);
    Reply handle(const Incoming& request);

private:
    Reply reset();
    Reply script(const Incoming& request);
    Reply config(const Incoming& request);
    Reply tracking(const Incoming& request);
    Reply age(const Incoming& request);

    SimState& m_state;
    ScriptQueue& m_scripts;
    RequestLog& m_log;
    std::function<void()> m_onReset;
};

// Views and parsers of the control bodies.
std::string knobsJson(const Knobs& knobs);
// Returns an error text, or nullopt once every change has been written into knobs.
std::optional<std::string> applyKnobs(const std::string& json, Knobs& knobs);
std::string stateJson(const SimState& state);
Reply controlError(const std::string& text);

} // namespace sim
