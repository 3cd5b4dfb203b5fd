// Preloaded into the courier simulator by scripts/bench: turns Nagle's algorithm off on every accepted connection,
// as production HTTP servers do. Without it each answer written in two pieces waits for the client's delayed
// acknowledgement (about 40 ms), and a pass of 2,000 requests would measure those waits instead of the clients.

#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

int withNoDelay(int fd)
{
    if (fd >= 0) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

} // namespace

extern "C" int accept(int fd, sockaddr* address, socklen_t* length)
{
    using Accept = int (*)(int, sockaddr*, socklen_t*);
    static const auto next = reinterpret_cast<Accept>(dlsym(RTLD_NEXT, "accept"));
    return withNoDelay(next(fd, address, length));
}

extern "C" int accept4(int fd, sockaddr* address, socklen_t* length, int flags)
{
    using Accept4 = int (*)(int, sockaddr*, socklen_t*, int);
    static const auto next = reinterpret_cast<Accept4>(dlsym(RTLD_NEXT, "accept4"));
    return withNoDelay(next(fd, address, length, flags));
}
