/*
 * Provides reading helpers for a loopback peer that speaks the PostgreSQL wire protocol. Reads
 * poll in short slices and give up as soon as the listener's stopping flag is set, the peer
 * closes, or an error occurs. readStartup() answers SSL and GSS encryption requests with "N" until
 * a plain startup message arrives. frameLength() and statementOf() then cut typed messages out of
 * a buffer and pull SQL from Query and Parse messages.
 */
#include "PgWire.h"

#include "LoopbackListener.h"

#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssEncRequest = 80877104;

// The caller must ensure four bytes exist from `at`. Bytes 00 00 00 08 give 8.
quint32 bigEndian32(const QByteArray& data, qsizetype at)
{
    quint32 value = 0;
    for (qsizetype i = at; i < at + 4; ++i)
        value = (value << 8) | quint8(data.at(i));
    return value;
}

} // namespace

bool PgWire::readSome(int fd, QByteArray& into, const std::atomic<bool>& stopping)
{
    while (!stopping) {
        pollfd p { fd, POLLIN, 0 };
        // The 200 ms timeout means the stopping flag is rechecked at least that often while the
        // peer is silent.
        const int ready = poll(&p, 1, 200);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // Zero from recv() means the peer closed the connection.
        if (n <= 0)
            return false;
        into.append(buffer, n);
        return true;
    }
    return false;
}

bool PgWire::readExactly(int fd, QByteArray& into, qsizetype size, const std::atomic<bool>& stopping)
{
    // A read may bring more than `size` bytes, and the extra stays at the end of `into`.
    while (into.size() < size) {
        if (!readSome(fd, into, stopping))
            return false;
    }
    return true;
}

bool PgWire::readStartup(int client, QByteArray& startup, const std::atomic<bool>& stopping)
{
    for (;;) {
        if (!readExactly(client, startup, 8, stopping))
            return false;
        // The startup length counts its own four bytes, so `length` is the whole message.
        const qsizetype length = qsizetype(bigEndian32(startup, 0));
        if (!readExactly(client, startup, length, stopping))
            return false;
        const quint32 code = bigEndian32(startup, 4);
        if (code != kSslRequest && code != kGssEncRequest)
            return true;
        // The request is dropped so the next message starts at offset 0. Bytes already read after
        // it are kept.
        startup.remove(0, length);
        if (!sendAll(client, QByteArrayLiteral("N")))
            return false;
    }
}

qsizetype PgWire::frameLength(const QByteArray& data, qsizetype at)
{
    if (data.size() - at < 5)
        return 0;
    // The length field counts itself but not the type byte, hence the 1. A 'Q' frame whose length
    // field is 13 spans 14 bytes. The result is 0 while the frame is incomplete.
    const qsizetype length = 1 + qsizetype(bigEndian32(data, at + 1));
    return data.size() - at >= length ? length : 0;
}

QByteArray PgWire::statementOf(const QByteArray& frame)
{
    const QByteArray body = frame.mid(5);
    // A Query body is the SQL text up to its terminating zero.
    if (frame.at(0) == 'Q')
        return body.left(body.indexOf('\0'));
    if (frame.at(0) == 'P') {
        // A Parse body starts with the statement name and then the query, each ending in a zero
        // byte.
        const qsizetype nameEnd = body.indexOf('\0');
        const qsizetype end = body.indexOf('\0', nameEnd + 1);
        return body.mid(nameEnd + 1, end - nameEnd - 1);
    }
    return {};
}
