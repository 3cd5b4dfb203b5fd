/*
 * Finds an open socket of this process by its local and peer ports and shuts it down in both
 * directions. dropConnection walks the descriptors listed under /proc/self/fd, asks each for its
 * own and its peer's address, and compares the ports taken from IPv4 or IPv6 addresses. Every
 * descriptor that matches is shut down.
 */
#include "SocketDrop.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace sim {

namespace {

int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    // Other address families give -1, which no port in 0..65535 matches.
    return -1;
}

bool matches(int fd, int localPort, int remotePort)
{
    sockaddr_storage local {};
    sockaddr_storage remote {};
    socklen_t localSize = sizeof local;
    socklen_t remoteSize = sizeof remote;
    // Descriptors that are not connected sockets, such as files, pipes or listening sockets, fail
    // one of these calls and are skipped.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0
        || getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0)
        return false;
    return portOf(local) == localPort && portOf(remote) == remotePort;
}

} // namespace

bool dropConnection(int localPort, int remotePort)
{
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr)
        return false;
    bool dropped = false;
    while (const dirent* entry = readdir(directory)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", where strtol reads no digit, and the descriptor that opendir itself
        // holds.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(directory))
            continue;
        if (matches(static_cast<int>(fd), localPort, remotePort)) {
            // shutdown ends the connection but leaves the descriptor open for the code that owns
            // it.
            shutdown(static_cast<int>(fd), SHUT_RDWR);
            dropped = true;
        }
    }
    closedir(directory);
    return dropped;
}

} // namespace sim
