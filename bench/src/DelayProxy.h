#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on loopback that holds every piece of data for a set time in each direction before passing it on, as
// a network path with that one-way latency would (no bandwidth limit). It stands between a client and the
// benchmark's PostgreSQL server so that a database "across a VPN" costs what it costs there: round trips.
class DelayProxy
{
public:
    DelayProxy(const std::string& targetHost, int targetPort);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int port() const { return m_port; }
    // Applies to data read from now on, on every connection.
    void setDelayMs(int milliseconds) { m_delayMs = milliseconds; }

private:
    struct Link;
    void acceptLoop();

    const std::string m_targetHost;
    const int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_delayMs { 0 };
    std::atomic<bool> m_stopping { false };
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_links;
    std::thread m_acceptor;
};
