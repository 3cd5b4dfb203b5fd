/*
 * Runs a loopback proxy in which each accepted connection carries one HTTP request: the request is
 * read whole, marked `Connection: close`, and passed to the upstream port. The upstream's answer
 * is gathered until it closes. If the request line's method and query-less path equal the pair
 * given at construction, that answer is dropped and counted in `m_lost`; any other answer is
 * written back to the client. The listener callback closes the client socket once `serveClient`
 * returns.
 */
#include "AnswerLosingProxy.h"

#include <QList>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// One request: its head up to the blank line and as many body bytes as Content-Length says.
QByteArray readRequest(int fd)
{
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const qsizetype headEnd = data.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const QByteArray head = data.left(headEnd).toLower();
            qsizetype length = 0;
            // Searching for the field with its leading CRLF matches only a header at the start of
            // a line, never the request line; the head was lowercased, so any spelling of the name
            // matches.
            const qsizetype field = head.indexOf("\r\ncontent-length:");
            if (field >= 0) {
                // The search starts past the leading CRLF; with no later CR the field is the last
                // header and the value runs to the end of the head.
                const qsizetype end = head.indexOf('\r', field + 2);
                // 17 is the length of "\r\ncontent-length:"; a missing or non-numeric value leaves
                // a length of 0.
                length = head.mid(field + 17, end < 0 ? -1 : end - field - 17).trimmed().toLongLong();
            }
            // Example: with the blank line starting at offset 100 and Content-Length 20, the
            // request is complete once 124 bytes are held.
            if (data.size() >= headEnd + 4 + length)
                return data;
        }
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // A peer that closes or fails before a full request yields an empty result, which
        // `serveClient` treats as nothing to serve.
        if (n <= 0)
            return {};
        data.append(buffer, n);
    }
}

} // namespace

AnswerLosingProxy::AnswerLosingProxy(int upstreamPort, QByteArray method, QByteArray path)
    : m_upstreamPort(upstreamPort)
    , m_method(std::move(method))
    , m_path(std::move(path))
{
    m_listener.serve([this](int client) {
        serveClient(client);
        close(client);
    });
}

AnswerLosingProxy::~AnswerLosingProxy()
{
    m_listener.stop();
}

// One request per connection: the simulator is asked to close after its answer, and so is the client.
void AnswerLosingProxy::serveClient(int client)
{
    QByteArray request = readRequest(client);
    if (request.isEmpty())
        return;
    const qsizetype lineEnd = request.indexOf("\r\n");
    const QList<QByteArray> line = request.left(lineEnd).split(' ');
    const QByteArray path = line.value(1).split('?').value(0);
    // Inserted right after the request line so the upstream closes after answering, which is what
    // ends the receive loop below.
    request.insert(lineEnd + 2, "Connection: close\r\n");

    const int upstream = connectLoopback(m_upstreamPort);
    QByteArray answer;
    if (upstream >= 0 && sendAll(upstream, request)) {
        char buffer[65536];
        for (ssize_t n; (n = recv(upstream, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, n);
    }
    if (upstream >= 0)
        close(upstream);
    // The match is tested only after the upstream has handled the request, so the simulator
    // carries out the call even when its answer is lost.
    if (line.value(0) == m_method && path == m_path) {
        ++m_lost;
        return;
    }
    // If connecting or sending upstream failed, the answer is empty and the client gets nothing
    // before its socket is closed.
    sendAll(client, answer);
}
