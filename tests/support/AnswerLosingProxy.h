#pragma once

#include "LoopbackListener.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// A loopback proxy in front of the courier simulator. It passes every request on; for the one method and path it
// is told, it lets the simulator carry the request out and then closes the client's connection instead of
// passing the answer back: the courier did it, the program never hears of it.
class AnswerLosingProxy
{
public:
    AnswerLosingProxy(int upstreamPort, QByteArray method, QByteArray path);
    ~AnswerLosingProxy();
    AnswerLosingProxy(const AnswerLosingProxy&) = delete;
    AnswerLosingProxy& operator=(const AnswerLosingProxy&) = delete;

    // "127.0.0.1:PORT", as firma_servicii_web.adresa_ip holds it.
    QString address() const { return m_listener.address(); }
    int answersLost() const { return m_lost; }

private:
    void serveClient(int client);

    int m_upstreamPort;
    QByteArray m_method;
    QByteArray m_path;
    std::atomic<int> m_lost { 0 };
    LoopbackListener m_listener;
};
