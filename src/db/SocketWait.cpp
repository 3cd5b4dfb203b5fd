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
