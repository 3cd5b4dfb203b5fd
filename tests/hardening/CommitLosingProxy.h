#pragma once

#include "LoopbackListener.h"

#include <QByteArray>

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

// A loopback proxy in front of PostgreSQL that speaks the protocol in the clear (it declines TLS, which "prefer"
// accepts) and passes every session through until the first COMMIT. What it does with that COMMIT is its mode:
// pass it on, wait until the server has answered it and close the client's connection (the commit took effect,
// its answer is lost); pass it on and close the client's connection at once, the server's only once it has answered
// (the commit may still be running when the client asks about it); close both connections without passing it on
// (the server rolls back); or close the client's connection without passing it on and keep the server's open (the
// server waits for a COMMIT that never comes). From then on it can turn every new session away.
class CommitLosingProxy
{
public:
    enum class Mode { LoseAnswer, CutClient, Swallow, Hold };

    CommitLosingProxy(int upstreamPort, Mode mode, bool refuseAfterCommit);
    ~CommitLosingProxy();
    CommitLosingProxy(const CommitLosingProxy&) = delete;
    CommitLosingProxy& operator=(const CommitLosingProxy&) = delete;

    int port() const { return m_listener.port(); }
    // Whether the COMMIT came by, and for LoseAnswer whether the server had answered it when the client was cut.
    bool commitSeen() const { return m_commitSeen; }
    bool commitAnswered() const { return m_commitAnswered; }

private:
    void accepted(int client);
    void serveClient(int client);
    // Passes frames both ways until the COMMIT; returns with both sockets still open to be closed by the caller.
    void relay(int client, int upstream);

    int m_upstreamPort;
    Mode m_mode;
    bool m_refuseAfterCommit;
    std::atomic<bool> m_commitSeen { false };
    std::atomic<bool> m_commitAnswered { false };
    std::mutex m_mutex;
    std::list<std::thread> m_sessions;
    LoopbackListener m_listener;
};
