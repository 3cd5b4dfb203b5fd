#include "AnswerLosingProxy.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

bool sendAll(int fd, const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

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
            const qsizetype field = head.indexOf("\r\ncontent-length:");
            if (field >= 0) {
                const qsizetype end = head.indexOf('\r', field + 2);
                length = head.mid(field + 17, end < 0 ? -1 : end - field - 17).trimmed().toLongLong();
            }
            if (data.size() >= headEnd + 4 + length)
                return data;
        }
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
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
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("AnswerLosingProxy: no loopback port");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

AnswerLosingProxy::~AnswerLosingProxy()
{
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    close(m_listener);
}

QString AnswerLosingProxy::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void AnswerLosingProxy::serve()
{
    while (!m_stopping) {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        serveClient(client);
        close(client);
    }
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
    request.insert(lineEnd + 2, "Connection: close\r\n");

    const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(m_upstreamPort));
    QByteArray answer;
    if (connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && sendAll(upstream, request)) {
        char buffer[65536];
        for (ssize_t n; (n = recv(upstream, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, n);
    }
    close(upstream);
    if (line.value(0) == m_method && path == m_path) {
        ++m_lost;
        return;
    }
    sendAll(client, answer);
}
