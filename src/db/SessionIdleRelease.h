#pragma once

#include <QTimer>

#include <vector>

class PgConnection;

// Closes sessions that ran no statement for a while, so an operator who is not working holds no server session;
// the next statement opens a new one. A session is kept while an operator's action runs and while a transaction
// is open on it. The check runs on a timer of the calling thread's event loop; without one, only releaseIdle().
class SessionIdleRelease
{
public:
    SessionIdleRelease(std::vector<PgConnection*> connections, qint64 idleMs);
    SessionIdleRelease(const SessionIdleRelease&) = delete;
    SessionIdleRelease& operator=(const SessionIdleRelease&) = delete;

    // Closes every session quiet for at least the idle time, unless an action or a transaction holds it.
    void releaseIdle();

private:
    std::vector<PgConnection*> m_connections;
    qint64 m_idleMs;
    QTimer m_timer;
};
