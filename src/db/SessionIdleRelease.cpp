#include "SessionIdleRelease.h"

#include "PgConnection.h"

#include "core/UserAction.h"

#include <QAbstractEventDispatcher>

#include <algorithm>

SessionIdleRelease::SessionIdleRelease(std::vector<PgConnection*> connections, qint64 idleMs)
    : m_connections(std::move(connections))
    , m_idleMs(idleMs)
{
    // A session is closed at most a quarter of the idle time late, and the check costs nothing while idle.
    m_timer.setInterval(static_cast<int>(std::clamp<qint64>(idleMs / 4, 50, 15000)));
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { releaseIdle(); });
    if (idleMs > 0 && QAbstractEventDispatcher::instance())
        m_timer.start();
}

void SessionIdleRelease::releaseIdle()
{
    if (m_idleMs <= 0 || UserAction::running())
        return;
    for (PgConnection* connection : m_connections) {
        if (!connection->inTransaction() && connection->idleMs() >= m_idleMs)
            connection->disconnect();
    }
}
