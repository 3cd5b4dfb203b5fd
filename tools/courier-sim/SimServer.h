#pragma once

#include "ControlApi.h"
#include "CourierApi.h"
#include "Options.h"
#include "RequestLog.h"
#include "ScriptQueue.h"
#include "SimState.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace sim {

// Puts the courier routes and the control routes behind one HTTP or HTTPS listener.
class SimServer
{
public:
    explicit SimServer(const Options& options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds and starts listening; returns the port. Throws std::runtime_error.
    int bind();
    // Accepts connections until stop() is called.
    void run();
    void stop();
    bool https() const { return !m_options.certFile.empty(); }

private:
    void serve(const httplib::Request& request, httplib::Response& response);
    void answerScripted(const ScriptedAnswer& answer, const httplib::Request& request, httplib::Response& response);
    // Waits unless a reset comes first; returns false if it did.
    bool pause(int milliseconds);
    void interruptPauses();

    const Options m_options;
    std::unique_ptr<httplib::Server> m_server;
    SimState m_state;
    ScriptQueue m_scripts;
    RequestLog m_log;
    CourierApi m_api;
    ControlApi m_control;
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;
    unsigned long m_generation = 0;
};

} // namespace sim
