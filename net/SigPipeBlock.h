#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

namespace velmora {

#ifdef _WIN32
// Windows raises no signal for a write to a closed connection: nothing to hold back.
class SigPipeBlock {
public:
    SigPipeBlock() {}
    ~SigPipeBlock() {}
    SigPipeBlock(const SigPipeBlock&) = delete;
    SigPipeBlock& operator=(const SigPipeBlock&) = delete;
};
#else

// Keeps SIGPIPE from killing the process while this thread writes to sockets that the peer may
// have closed (OpenSSL and sendfile have no MSG_NOSIGNAL); a SIGPIPE raised meanwhile is taken
// back before the old mask returns. Only this thread is touched.
class SigPipeBlock {
public:
    SigPipeBlock();
    ~SigPipeBlock();
    SigPipeBlock(const SigPipeBlock&) = delete;
    SigPipeBlock& operator=(const SigPipeBlock&) = delete;

private:
    sigset_t m_old;
    bool m_wasPending = false;
};
#endif

} // namespace velmora
