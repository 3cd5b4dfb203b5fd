/*
 * Opens a TCP listening socket on the loopback interface and lets the kernel choose a free port,
 * read back after binding. serve() starts one thread that accepts connections and passes each to
 * the callback inline. stop() sets the stopping flag, shuts the socket down to break accept4(),
 * joins the thread and closes the socket. connectLoopback() and sendAll() are the client-side
 * counterparts.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LoopbackListener::LoopbackListener(int backlog)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left zero by the {} initialiser, so bind() picks a free one and getsockname()
    // reports it.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The checks short-circuit, so the first failing step skips the rest, and the socket is closed
    // before throwing.
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_fd, backlog) != 0
        || getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_fd >= 0)
            close(m_fd);
        throw std::runtime_error("LoopbackListener: no loopback port");
    }
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    stop();
}

QString LoopbackListener::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void LoopbackListener::serve(std::function<void(int fd)> onClient)
{
    m_thread = std::thread([this, onClient = std::move(onClient)] {
        while (!m_stopping) {
            // A failed accept4() just loops back to test m_stopping. After shutdown() it fails at
            // once, so the loop ends.
            const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The callback runs on this thread, so the next connection is not accepted until it
            // returns.
            onClient(fd);
        }
    });
}

void LoopbackListener::stop()
{
    // After the first stop() m_fd is -1, so the destructor's second call does nothing.
    if (m_fd < 0)
        return;
    m_stopping = true;
    // Wakes the thread out of accept4(): from now on it fails at once.
    shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    close(m_fd);
    m_fd = -1;
}

int connectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

bool sendAll(int fd, const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. The loop
        // repeats partial sends until every byte is out.
        const ssize_t n = send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}
