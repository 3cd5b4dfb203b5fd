#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// A listening socket on a free loopback port: the one the test servers and proxies stand behind. With serve(), a
// thread of its own accepts connections and hands each to the caller, who owns and closes it. POSIX only; the fuzz
// targets compile it too, so it needs nothing but Qt Core.
class LoopbackListener
{
public:
    // `backlog` 0 makes a port whose queue a single waiting connection fills. No port: std::runtime_error.
    explicit LoopbackListener(int backlog = 8);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:PORT", as firma_servicii_web.adresa_ip holds it.
    QString address() const;

    // Accepts until stop(); `onClient` runs on the accepting thread, one connection at a time.
    void serve(std::function<void(int fd)> onClient);
    // Set from the first moment of stop(): the connections being served should end.
    const std::atomic<bool>& stopping() const { return m_stopping; }
    // Ends the accepting, waits for the thread and closes the socket. The destructor does it too.
    void stop();

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
};

// A connection to `port` on the loopback; -1 when it is refused.
int connectLoopback(int port);
// Sends all of `data`; false when the peer went away first.
bool sendAll(int fd, const QByteArray& data);
