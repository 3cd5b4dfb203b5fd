/*
 * Relays each accepted loopback connection to the upstream port on a thread of its own, first the
 * startup packet and then every protocol frame in both directions. On the way up, the client's
 * frames are parsed to note whether the current transaction inserted into awb_terti_fan. When such
 * a transaction commits while an arm() is outstanding, the frames up to the next Sync or simple
 * Query are sent upstream and the client's socket is shut down. The session then lingers only
 * until the server's ReadyForQuery or for 60 s. m_armed and m_fired are atomics shared by all
 * sessions and the fault driver; m_sessions is guarded by m_mutex and joined by the destructor.
 */
#include "CommitFaultProxy.h"

#include "PgWire.h"

#include <QByteArray>

#include <chrono>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using PgWire::frameLength;
using PgWire::readSome;
using PgWire::readStartup;
using PgWire::statementOf;

namespace {

// A relay that holds back small frames would add the peers' delayed acknowledgements to every statement.
void sendAtOnce(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

CommitFaultProxy::CommitFaultProxy(int upstreamPort)
    : m_upstreamPort(upstreamPort)
{
    // Each accepted connection gets a thread kept in m_sessions, and that thread closes the client
    // socket once serveClient returns.
    m_listener.serve([this](int client) {
        const std::lock_guard lock(m_mutex);
        m_sessions.emplace_back([this, client] {
            serveClient(client);
            close(client);
        });
    });
}

CommitFaultProxy::~CommitFaultProxy()
{
    // The listener is stopped first, so no session is added during the join and the relay loops
    // see stopping() within one poll timeout.
    m_listener.stop();
    const std::lock_guard lock(m_mutex);
    for (std::thread& session : m_sessions)
        session.join();
}

bool CommitFaultProxy::takeArmed()
{
    // Takes one arm only while the count is positive. compare_exchange_weak reloads armed when it
    // fails, so concurrent sessions never take the same arm twice or drive the count below zero.
    int armed = m_armed;
    while (armed > 0) {
        if (m_armed.compare_exchange_weak(armed, armed - 1))
            return true;
    }
    return false;
}

void CommitFaultProxy::serveClient(int client)
{
    QByteArray startup;
    // A session that does not complete its startup is dropped before anything is opened upstream.
    if (!readStartup(client, startup, m_listener.stopping()))
        return;
    const int upstream = connectLoopback(m_upstreamPort);
    if (upstream < 0)
        return;
    sendAtOnce(client);
    sendAtOnce(upstream);
    // The startup packet is forwarded as read, and relaying begins only if it was sent whole.
    if (sendAll(upstream, startup))
        relay(client, upstream);
    close(upstream);
}

void CommitFaultProxy::relay(int client, int upstream)
{
    QByteArray fromClient;
    QByteArray fromServer;
    // Tracks the current transaction only; COMMIT or ROLLBACK resets it.
    bool insertedShipment = false;
    bool cutting = false; // the armed COMMIT's frames are being passed on, up to their Sync
    while (!m_listener.stopping()) {
        pollfd fds[2] = { { client, POLLIN, 0 }, { upstream, POLLIN, 0 } };
        // The 200 ms timeout lets the loop see stopping() even when both sides are idle.
        const int ready = poll(fds, 2, 200);
        if (ready < 0)
            return;
        // The server's bytes are forwarded as they arrive, without parsing.
        if (fds[1].revents != 0) {
            if (!readSome(upstream, fromServer, m_listener.stopping()))
                return;
            if (!sendAll(client, fromServer))
                return;
            fromServer.clear();
        }
        if (fds[0].revents != 0 && !readSome(client, fromClient, m_listener.stopping()))
            return;
        QByteArray toServer;
        // Only whole frames are handled; a partial frame stays in fromClient until the next read
        // completes it.
        for (qsizetype length; (length = frameLength(fromClient)) > 0;) {
            const QByteArray frame = fromClient.left(length);
            fromClient.remove(0, length);
            const QByteArray statement = statementOf(frame).trimmed().toLower();
            if (statement.startsWith("insert into awb_terti_fan"))
                insertedShipment = true;
            if (statement == "commit" || statement == "rollback") {
                // Only a COMMIT after an insert takes an arm; a ROLLBACK leaves the arm for a
                // later transaction.
                if (statement == "commit" && insertedShipment && takeArmed())
                    cutting = true;
                insertedShipment = false;
            }
            toServer += frame;
            // A Sync ('S') or a simple Query ('Q') ends the batch that carries the COMMIT, so the
            // server receives the whole commit before the client is cut off.
            if (cutting && (frame.at(0) == 'S' || frame.at(0) == 'Q')) {
                if (!sendAll(upstream, toServer))
                    return;
                // The operator's side goes at once; the server's side stays until the server has answered, so that
                // the pooler does not cut the server's session in the middle of the commit.
                shutdown(client, SHUT_RDWR);
                ++m_fired;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (std::chrono::steady_clock::now() < until) {
                    // The server's answers after the cut are only scanned for ReadyForQuery ('Z')
                    // and are never sent to the client.
                    for (qsizetype at = 0, n; (n = frameLength(fromServer, at)) > 0; at += n) {
                        if (fromServer.at(at) == 'Z')
                            return;
                    }
                    if (!readSome(upstream, fromServer, m_listener.stopping()))
                        return;
                }
                return;
            }
        }
        // The frames that are not cut are sent together, once per poll round.
        if (!toServer.isEmpty() && !sendAll(upstream, toServer))
            return;
    }
}
