/*
 * Serves the fuzzed HTTP reply over loopback. The listener hands each accepted socket to accepted,
 * which starts a thread running serveConnection. That thread buffers incoming bytes, cuts them
 * into requests by the header end and Content-Length, and answers each request with the reply
 * setReply stored last. The fuzzing thread writes that reply and the connection threads read it,
 * so both sides lock m_mutex.
 */
#include "ReplyServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ReplyServer::ReplyServer()
{
    m_listener.serve([this](int fd) { accepted(fd); });
}

ReplyServer::~ReplyServer()
{
    // The listener is stopped before any join. Each connection loop rechecks stopping() at least
    // every 200 ms and returns, whereas a join alone could wait on a client that never closes.
    m_listener.stop();
    for (Connection& c : m_connections)
        c.thread.join();
}

void ReplyServer::setReply(int status, const QByteArray& contentType, const QByteArray& body)
{
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Fuzz\r\n";
    if (!contentType.isEmpty())
        reply += "Content-Type: " + contentType + "\r\n";
    // Content-Length is always sent, 0 for an empty body, so the client can find where a reply
    // ends on a connection kept open.
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    reply += body;
    // The reply is built before locking; the lock covers only the assignment.
    const std::lock_guard lock(m_mutex);
    m_reply = reply;
}

QByteArray ReplyServer::reply()
{
    // A copy is taken under the lock, so a setReply during the send cannot change the bytes being
    // sent.
    const std::lock_guard lock(m_mutex);
    return m_reply;
}

// The client keeps one connection for its reading requests and opens a new one for each request that changes
// something at the courier, while the first stays open: connections are served side by side.
void ReplyServer::accepted(int fd)
{
    const int on = 1;
    // With TCP_NODELAY, small replies leave at once instead of being held back for coalescing.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Connections the client closed are joined here, so that a long run keeps few threads.
    std::erase_if(m_connections, [](Connection& c) {
        if (!c.done->load())
            return false;
        c.thread.join();
        return true;
    });
    // The flag is shared with the thread and set only after close(fd), so erase_if joins only
    // threads that have finished serving.
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_connections.push_back({ std::thread([this, fd, done] {
                                  serveConnection(fd);
                                  close(fd);
                                  *done = true;
                              }),
                              done });
}

void ReplyServer::serveConnection(int fd)
{
    QByteArray pending;
    char buffer[65536];
    while (!m_listener.stopping()) {
        // A request is answered only once its head and whole body are buffered. Bytes of a
        // following request stay in pending.
        const qsizetype headerEnd = pending.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            qsizetype bodyLength = 0;
            const QByteArray head = pending.left(headerEnd).toLower();
            const qsizetype field = head.indexOf("\r\ncontent-length:");
            if (field >= 0)
                bodyLength = head.mid(field + 17, head.indexOf('\r', field + 2) - field - 17).trimmed().toLongLong();
            // For example, a head ending at 40 with a 2-byte body needs 46 buffered bytes.
            if (pending.size() >= headerEnd + 4 + bodyLength) {
                pending.remove(0, headerEnd + 4 + bodyLength);
                const QByteArray answer = reply();
                if (!sendAll(fd, answer))
                    return;
                continue;
            }
        }
        pollfd waiting { fd, POLLIN, 0 };
        // On a timeout the loop goes round again, which rechecks stopping().
        if (poll(&waiting, 1, 200) == 0)
            continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // 0 means the client closed and a negative value is an error; either one ends the thread,
        // which then closes the socket.
        if (n <= 0)
            return;
        pending.append(buffer, n);
    }
}
