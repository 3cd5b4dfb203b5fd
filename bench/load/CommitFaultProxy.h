#pragma once

#include "LoopbackListener.h"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

// The operators' way to the business database in the chaos run: a loopback relay in front of the pooler that speaks
// the protocol in the clear (it declines TLS, which "prefer" accepts). When armed, the next COMMIT of a transaction
// that inserted a shipment is passed on and the operator's side is closed at once, while the server may still be
// committing: the fate of that transaction is the server's, its answer never reaches the program.
class CommitFaultProxy
{
public:
    explicit CommitFaultProxy(int upstreamPort);
    ~CommitFaultProxy();
    CommitFaultProxy(const CommitFaultProxy&) = delete;
    CommitFaultProxy& operator=(const CommitFaultProxy&) = delete;

    int port() const { return m_listener.port(); }
    void arm() { ++m_armed; }
    int armed() const { return m_armed; }
    // COMMITs passed on whose answer was cut.
    int fired() const { return m_fired; }

private:
    void serveClient(int client);
    void relay(int client, int upstream);
    bool takeArmed();

    int m_upstreamPort;
    std::atomic<int> m_armed { 0 };
    std::atomic<int> m_fired { 0 };
    std::mutex m_mutex;
    std::list<std::thread> m_sessions;
    LoopbackListener m_listener { 64 };
};
