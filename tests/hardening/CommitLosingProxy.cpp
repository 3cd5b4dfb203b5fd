/*
 * Each accepted client gets its own thread, which reads the startup packet, connects to the
 * upstream port and relays frames both ways until the first COMMIT that any session sees.
 * m_commitSeen is shared by all sessions, so only one COMMIT is ever acted on. m_commitAnswered is
 * set only once the server's ReadyForQuery after that COMMIT has been read. The destructor stops
 * the listener before it joins the session threads.
 */
#include "CommitLosingProxy.h"

#include "PgWire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using PgWire::frameLength;
using PgWire::readSome;
using PgWire::readStartup;
using PgWire::statementOf;

CommitLosingProxy::CommitLosingProxy(int upstreamPort, Mode mode, bool refuseAfterCommit)
    : m_upstreamPort(upstreamPort)
    , m_mode(mode)
    , m_refuseAfterCommit(refuseAfterCommit)
{
    m_listener.serve([this](int client) { accepted(client); });
}

CommitLosingProxy::~CommitLosingProxy()
{
    // Stopping first makes each relay loop return, since each loop checks stopping() at least
    // every 200 ms, so the joins below can end.
    m_listener.stop();
    const std::lock_guard lock(m_mutex);
    for (std::thread& session : m_sessions)
        session.join();
}

void CommitLosingProxy::accepted(int client)
{
    // Once any session has seen the COMMIT, a proxy built with refuseAfterCommit closes each new
    // client without starting a session thread.
    if (m_commitSeen && m_refuseAfterCommit) {
        close(client);
        return;
    }
    const std::lock_guard lock(m_mutex);
    m_sessions.emplace_back([this, client] {
        serveClient(client);
        close(client);
    });
}

void CommitLosingProxy::serveClient(int client)
{
    // The startup packet, after declining TLS (and GSS encryption) as often as the client asks.
    QByteArray startup;
    // If the startup packet never arrives, or the proxy is stopping, no upstream connection is
    // opened.
    if (!readStartup(client, startup, m_listener.stopping()))
        return;
    const int upstream = connectLoopback(m_upstreamPort);
    if (upstream < 0)
        return;
    if (sendAll(upstream, startup))
        relay(client, upstream);
    close(upstream);
}

void CommitLosingProxy::relay(int client, int upstream)
{
    QByteArray fromClient;
    QByteArray fromServer;
    bool commitOnItsWay = false; // the COMMIT's frames are being passed on, up to their Sync
    while (!m_listener.stopping()) {
        pollfd fds[2] = { { client, POLLIN, 0 }, { upstream, POLLIN, 0 } };
        // The 200 ms time-out lets the loop notice stopping() even when neither side sends
        // anything.
        const int ready = poll(fds, 2, 200);
        if (ready < 0)
            return;
        if (fds[1].revents != 0) {
            if (!readSome(upstream, fromServer, m_listener.stopping()))
                return;
            // While the COMMIT is on its way, server bytes pile up in fromServer instead of being
            // passed on, so the client never gets the answer.
            if (!commitOnItsWay) {
                if (!sendAll(client, fromServer))
                    return;
                fromServer.clear();
            }
        }
        if (fds[0].revents != 0 && !readSome(client, fromClient, m_listener.stopping()))
            return;
        // frameLength is positive only once a whole frame is buffered, so a partial frame stays in
        // fromClient until the next read completes it.
        for (qsizetype length; (length = frameLength(fromClient)) > 0;) {
            const QByteArray frame = fromClient.left(length);
            fromClient.remove(0, length);
            // m_commitSeen is shared by every session, so only the first COMMIT in the proxy's
            // life triggers the mode.
            if (!m_commitSeen && statementOf(frame).trimmed().toLower() == "commit") {
                m_commitSeen = true;
                if (m_mode == Mode::Swallow)
                    return;
                if (m_mode == Mode::Hold) {
                    shutdown(client, SHUT_RDWR);
                    // Until the server gives the session up, or the proxy stops.
                    while (readSome(upstream, fromServer, m_listener.stopping()))
                        fromServer.clear();
                    return;
                }
                commitOnItsWay = true;
                // What was buffered from the server before this point is dropped, so fromServer
                // holds only what the server says after the COMMIT.
                fromServer.clear();
            }
            if (!sendAll(upstream, frame))
                return;
            // Only a Sync ('S') or a simple Query ('Q') makes the server run and answer what it
            // was sent, so the client side can be cut safely only from here.
            if (commitOnItsWay && (frame.at(0) == 'S' || frame.at(0) == 'Q')) {
                if (m_mode == Mode::CutClient)
                    shutdown(client, SHUT_RDWR);
                // Everything the server says now is the commit's answer: read it to its ReadyForQuery, keep it.
                for (;;) {
                    // The scan restarts at offset 0 after each read and ends at the first complete
                    // 'Z' (ReadyForQuery) frame, which ends the commit's answer.
                    for (qsizetype at = 0, n; (n = frameLength(fromServer, at)) > 0; at += n) {
                        if (fromServer.at(at) == 'Z') {
                            m_commitAnswered = true;
                            return;
                        }
                    }
                    if (!readSome(upstream, fromServer, m_listener.stopping()))
                        return;
                }
            }
        }
    }
}
