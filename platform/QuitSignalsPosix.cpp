#include "platform/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace velmora {

namespace {

int g_writeEnd = -1; // the pipe's end the handler writes to

extern "C" void OnQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds an ending request: one is enough.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

int CatchQuitSignals()
{
    static int readEnd = -1;
    if (readEnd >= 0)
        return readEnd;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    g_writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return -1;
    }
    readEnd = ends[0];
    return readEnd;
}

void DrainQuitSignals(int fd)
{
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

} // namespace velmora
