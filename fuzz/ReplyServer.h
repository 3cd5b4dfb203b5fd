#pragma once

#include "LoopbackListener.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A loopback HTTP/1.1 server that answers every request with the reply set last, keeping connections open. It
// lets the courier client read fuzzed answers through its real transport, many thousand times a second.
class ReplyServer
{
public:
    ReplyServer();
    ~ReplyServer();
    ReplyServer(const ReplyServer&) = delete;
    ReplyServer& operator=(const ReplyServer&) = delete;

    int port() const { return m_listener.port(); }
    void setReply(int status, const QByteArray& contentType, const QByteArray& body);

private:
    struct Connection
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void accepted(int fd);
    void serveConnection(int fd);
    QByteArray reply();

    std::mutex m_mutex;
    QByteArray m_reply;
    // Touched only by the listener's thread, until it has stopped.
    std::vector<Connection> m_connections;
    LoopbackListener m_listener;
};
