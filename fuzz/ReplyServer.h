#pragma once

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>

// A loopback HTTP/1.1 server that answers every request with the reply set last, keeping connections open. It
// lets the courier client read fuzzed answers through its real transport, many thousand times a second.
class ReplyServer
{
public:
    ReplyServer();
    ~ReplyServer();
    ReplyServer(const ReplyServer&) = delete;
    ReplyServer& operator=(const ReplyServer&) = delete;

    int port() const { return m_port; }
    void setReply(int status, const QByteArray& contentType, const QByteArray& body);

private:
    void serve();
    void serveConnection(int fd);
    QByteArray reply();

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping { false };
    std::mutex m_mutex;
    QByteArray m_reply;
    std::thread m_thread;
};
