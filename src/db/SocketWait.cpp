#include "SocketWait.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

SocketWaitResult waitReadable(int socket, int timeoutMs)
{
    if (socket < 0)
        return SocketWaitResult::Failed;
#ifdef _WIN32
    // The peer's close and a reset come back as POLLHUP and POLLERR, which WSAPoll reports unasked, as poll does.
    WSAPOLLFD entry {};
    entry.fd = static_cast<SOCKET>(socket);
    entry.events = POLLIN;
    const int ready = WSAPoll(&entry, 1, timeoutMs);
#else
    pollfd entry { socket, POLLIN, 0 };
    const int ready = poll(&entry, 1, timeoutMs);
#endif
    if (ready < 0)
        return SocketWaitResult::Failed;
    return ready == 0 ? SocketWaitResult::TimedOut : SocketWaitResult::Ready;
}

SocketWaitResult waitWritable(int socket, int timeoutMs)
{
    if (socket < 0)
        return SocketWaitResult::Failed;
#ifdef _WIN32
    // Older Windows versions never report a refused connection through WSAPoll; select() names it in the
    // exception set, as libpq itself relies on there.
    const auto handle = static_cast<SOCKET>(socket);
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(handle, &writable);
    FD_SET(handle, &failed);
    timeval limit { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    const int ready = select(0, nullptr, &writable, &failed, &limit);
#else
    pollfd entry { socket, POLLOUT, 0 };
    const int ready = poll(&entry, 1, timeoutMs);
#endif
    if (ready < 0)
        return SocketWaitResult::Failed;
    return ready == 0 ? SocketWaitResult::TimedOut : SocketWaitResult::Ready;
}

bool hostNamesLocalSocket(const QString& host)
{
    if (host.isEmpty()) {
#ifdef _WIN32
        return false;
#else
        return true;
#endif
    }
    if (host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return true;
#ifdef _WIN32
    // libpq's absolute path on Windows: a backslash first, or a drive letter and a separator.
    if (host.startsWith(QLatin1Char('\\')))
        return true;
    return host.size() >= 3 && host.at(0).isLetter() && host.at(1) == QLatin1Char(':')
        && (host.at(2) == QLatin1Char('/') || host.at(2) == QLatin1Char('\\'));
#else
    return false;
#endif
}
