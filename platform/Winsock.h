#pragma once

#include "platform/Fd.h"

namespace velmora {

// Windows only: the socket library, started once for the process before the first socket.
// Throws Error when it cannot start.
void StartWinsock();

// Windows only: two connected loopback TCP sockets, non-blocking. Windows has no pipe that
// WSAPoll can wait on, so a wait is woken by a byte sent through such a pair.
struct SocketPair {
    Fd reader;
    Fd writer;
};
SocketPair MakeSocketPair();

} // namespace velmora
