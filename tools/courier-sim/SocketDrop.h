#pragma once

namespace sim {

// Shuts down the accepted socket of one client connection so that it ends without an answer.
// The HTTP library does not hand sockets to handlers, so the socket is found by its two ports.
bool dropConnection(int localPort, int remotePort);

} // namespace sim
