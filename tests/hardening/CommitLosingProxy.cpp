#include "CommitLosingProxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssEncRequest = 80877104;

quint32 bigEndian32(const QByteArray& data, qsizetype at)
{
    quint32 value = 0;
    for (qsizetype i = at; i < at + 4; ++i)
        value = (value << 8) | quint8(data.at(i));
    return value;
}

// Waits up to a fifth of a second for `fd`; false when it closed or failed.
bool readSome(int fd, QByteArray& into, const std::atomic<bool>& stopping)
{
    while (!stopping) {
        pollfd p { fd, POLLIN, 0 };
        const int ready = poll(&p, 1, 200);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        into.append(buffer, n);
        return true;
    }
    return false;
}

bool readExactly(int fd, QByteArray& into, qsizetype size, const std::atomic<bool>& stopping)
{
    while (into.size() < size) {
        if (!readSome(fd, into, stopping))
            return false;
    }
    return true;
}

// A typed frame at the start of `data`: its length with the type byte, or 0 while it is incomplete.
qsizetype frameLength(const QByteArray& data)
{
    if (data.size() < 5)
        return 0;
    const qsizetype length = 1 + qsizetype(bigEndian32(data, 1));
    return data.size() >= length ? length : 0;
}

// The statement of a Parse or a simple Query frame; empty for any other frame.
QByteArray statementOf(const QByteArray& frame)
{
    const QByteArray body = frame.mid(5);
    if (frame.at(0) == 'Q')
        return body.left(body.indexOf('\0'));
    if (frame.at(0) == 'P') {
        const qsizetype nameEnd = body.indexOf('\0');
        const qsizetype end = body.indexOf('\0', nameEnd + 1);
        return body.mid(nameEnd + 1, end - nameEnd - 1);
    }
    return {};
}

} // namespace

CommitLosingProxy::CommitLosingProxy(int upstreamPort, Mode mode, bool refuseAfterCommit)
    : m_upstreamPort(upstreamPort)
    , m_mode(mode)
    , m_refuseAfterCommit(refuseAfterCommit)
{
    m_listener.serve([this](int client) { accepted(client); });
}

CommitLosingProxy::~CommitLosingProxy()
{
    m_listener.stop();
    const std::lock_guard lock(m_mutex);
    for (std::thread& session : m_sessions)
        session.join();
}

void CommitLosingProxy::accepted(int client)
{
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
    for (;;) {
        if (!readExactly(client, startup, 8, m_listener.stopping()))
            return;
        const qsizetype length = qsizetype(bigEndian32(startup, 0));
        if (!readExactly(client, startup, length, m_listener.stopping()))
            return;
        const quint32 code = bigEndian32(startup, 4);
        if (code != kSslRequest && code != kGssEncRequest)
            break;
        startup.remove(0, length);
        if (!sendAll(client, QByteArrayLiteral("N")))
            return;
    }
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
        const int ready = poll(fds, 2, 200);
        if (ready < 0)
            return;
        if (fds[1].revents != 0) {
            if (!readSome(upstream, fromServer, m_listener.stopping()))
                return;
            if (!commitOnItsWay) {
                if (!sendAll(client, fromServer))
                    return;
                fromServer.clear();
            }
        }
        if (fds[0].revents != 0 && !readSome(client, fromClient, m_listener.stopping()))
            return;
        for (qsizetype length; (length = frameLength(fromClient)) > 0;) {
            const QByteArray frame = fromClient.left(length);
            fromClient.remove(0, length);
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
                fromServer.clear();
            }
            if (!sendAll(upstream, frame))
                return;
            if (commitOnItsWay && (frame.at(0) == 'S' || frame.at(0) == 'Q')) {
                if (m_mode == Mode::CutClient)
                    shutdown(client, SHUT_RDWR);
                // Everything the server says now is the commit's answer: read it to its ReadyForQuery, keep it.
                for (;;) {
                    for (qsizetype at = 0, n; (n = frameLength(fromServer.mid(at))) > 0; at += n) {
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
