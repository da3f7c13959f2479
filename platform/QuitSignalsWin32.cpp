#include "platform/QuitSignals.h"

#include "platform/Winsock.h"

#include <winsock2.h>

namespace velmora {
namespace {

SOCKET g_writeEnd = INVALID_SOCKET; // the pair's end the handler writes to

// The console's requests to end (its window closed, the user logging off, the system shutting
// down, Ctrl+Break) stand in for SIGTERM and SIGHUP.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
        const char byte = 1;
        ::send(g_writeEnd, &byte, 1, 0);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

int CatchQuitSignals()
{
    static int readEnd = -1;
    if (readEnd >= 0)
        return readEnd;
    try {
        SocketPair pair = MakeSocketPair();
        g_writeEnd = static_cast<SOCKET>(pair.writer.Release());
        if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE))
            return -1;
        readEnd = pair.reader.Release();
    } catch (...) {
        return -1;
    }
    return readEnd;
}

void DrainQuitSignals(int fd)
{
    char bytes[64];
    while (::recv(static_cast<SOCKET>(fd), bytes, sizeof bytes, 0) > 0) {
    }
}

} // namespace velmora
