/*
 * Implements the loopback relay. An accept thread connects each incoming client to the target
 * server and wraps the pair in a Link, which runs one DelayedPipe in each direction. Each pipe's
 * reader thread stamps the data it receives with a release time taken from the shared delay, and
 * its writer thread sleeps until that time and then sends the data. End of stream or a failed send
 * shuts down the pipe's sockets, which ends both of its threads; the proxy's destructor stops
 * accepting and then tears down every Link.
 */
#include "DelayProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

void noDelay(int fd)
{
    const int on = 1;
    // Turns off Nagle's algorithm, so small writes leave at once and the only added latency is the
    // configured delay.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE. A
        // short send loops on whatever is left.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

// One direction of a connection: a reader stamps each piece with the moment it may leave, a writer sends it then.
// Two threads, so that a piece waiting out its delay never holds back the reading of the next one.
class DelayedPipe
{
public:
    DelayedPipe(int from, int to, const std::atomic<int>& delayMs)
        : m_from(from)
        , m_to(to)
        , m_delayMs(delayMs)
        , m_reader([this] { read(); })
        , m_writer([this] { write(); })
    { }

    ~DelayedPipe()
    {
        m_reader.join();
        m_writer.join();
    }

private:
    struct Piece
    {
        Clock::time_point due;
        std::string data; // empty: the sender closed its side
    };

    void read()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(m_from, buffer, sizeof buffer, 0);
            // The delay is read for each piece, so a change applies only to data received after
            // it. A closed or failed recv is queued too, as an empty piece, so the writer ends the
            // stream only after everything before it has been sent.
            push({ Clock::now() + std::chrono::milliseconds(m_delayMs.load()),
                   got > 0 ? std::string(buffer, std::size_t(got)) : std::string() });
            if (got <= 0)
                return;
        }
    }

    void push(Piece piece)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pieces.push_back(std::move(piece));
        }
        m_wake.notify_one();
    }

    void write()
    {
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(m_mutex);
                // Pieces leave in the order they were read. While the delay is unchanged their due
                // times never decrease, so sleeping on the front piece never holds back a piece
                // that is due sooner.
                m_wake.wait(lock, [this] { return !m_pieces.empty(); });
                piece = std::move(m_pieces.front());
                m_pieces.pop_front();
            }
            std::this_thread::sleep_until(piece.due);
            // An empty piece marks end of stream, and a failed send means the receiving side is
            // gone.
            if (piece.data.empty() || !sendAll(m_to, piece.data.data(), piece.data.size())) {
                ::shutdown(m_to, SHUT_WR);
                // Wakes the reader too, so that both threads end.
                ::shutdown(m_from, SHUT_RD);
                return;
            }
        }
    }

    const int m_from;
    const int m_to;
    const std::atomic<int>& m_delayMs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Piece> m_pieces;
    std::thread m_reader;
    std::thread m_writer;
};

} // namespace

struct DelayProxy::Link
{
    Link(int clientFd, int serverFd, const std::atomic<int>& delayMs)
        : client(clientFd)
        , server(serverFd)
        , up(std::make_unique<DelayedPipe>(client, server, delayMs))
        , down(std::make_unique<DelayedPipe>(server, client, delayMs))
    { }

    ~Link()
    {
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
        // Both sockets were shut down first, which wakes any reader blocked in recv. The reader
        // then queues its end piece, which lets the writer return, so the pipes' destructors can
        // join their threads. The descriptors are closed only after all the threads are gone.
        up.reset();
        down.reset();
        ::close(client);
        ::close(server);
    }

    int client;
    int server;
    std::unique_ptr<DelayedPipe> up;
    std::unique_ptr<DelayedPipe> down;
};

DelayProxy::DelayProxy(const std::string& targetHost, int targetPort)
    : m_targetHost(targetHost)
    , m_targetPort(targetPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("delay proxy: cannot listen: ") + std::strerror(errno));
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

DelayProxy::~DelayProxy()
{
    // m_stopping is set before the listener is shut down, so the accept loop, woken by the
    // shutdown, sees it and returns.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listener);
    std::lock_guard lock(m_mutex);
    // Clearing the links runs each Link's destructor, which joins its four threads.
    m_links.clear();
}

void DelayProxy::acceptLoop()
{
    for (;;) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        // A connection accepted just as the proxy stops is closed instead of being relayed.
        if (client < 0 || m_stopping) {
            if (client >= 0)
                ::close(client);
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons(std::uint16_t(m_targetPort));
        ::inet_pton(AF_INET, m_targetHost.c_str(), &target.sin_addr);
        // If the target cannot be reached, this client is dropped and the loop goes on accepting.
        // inet_pton reads m_targetHost as a dotted IPv4 address.
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            continue;
        }
        noDelay(client);
        noDelay(server);
        std::lock_guard lock(m_mutex);
        // Links are kept until the proxy is destroyed, even after their connections have ended.
        m_links.push_back(std::make_unique<Link>(client, server, m_delayMs));
    }
}
