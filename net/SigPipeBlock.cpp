/*
 * Blocks SIGPIPE for the current thread during the object's life and leaves a signal that was
 * already pending alone.
 */
#include "net/SigPipeBlock.h"

#include <pthread.h>
#include <time.h>

namespace velmora {

namespace {
sigset_t PipeSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool PipePending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}
} // namespace

SigPipeBlock::SigPipeBlock()
{
    const sigset_t set = PipeSet();
    pthread_sigmask(SIG_BLOCK, &set, &m_old);
    m_wasPending = PipePending();
}

SigPipeBlock::~SigPipeBlock()
{
    // Has to happen before the mask is restored, which would deliver the signal. The zero timeout
    // avoids waiting.
    if (!m_wasPending && PipePending()) {
        const sigset_t set = PipeSet();
        const timespec zero{};
        sigtimedwait(&set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}

} // namespace velmora
