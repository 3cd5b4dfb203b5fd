#pragma once

#include <QString>

// The one place that asks the operating system about a socket: poll() on POSIX systems, WSAPoll() or select() on
// Windows, where libpq's socket number is a SOCKET handle.
enum class SocketWaitResult { TimedOut, Ready, Failed };

// Waits at most timeoutMs (0: only looks) for something to read on the socket: data, the peer's close or an error.
SocketWaitResult waitReadable(int socket, int timeoutMs);

// Waits at most timeoutMs for the socket to take data, or for a connection under way to complete or fail.
SocketWaitResult waitWritable(int socket, int timeoutMs);

// Whether libpq takes this host for a local socket rather than a network address: a path or an abstract socket name
// everywhere, and an empty host where libpq then uses its default socket (not on Windows, where it means localhost).
bool hostNamesLocalSocket(const QString& host);
