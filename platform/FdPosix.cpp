/*
 * Keeps a single owner for each descriptor, with -1 standing for none.
 */
#include "platform/Fd.h"

#include <unistd.h>

namespace velmora {

Fd& Fd::operator=(Fd&& other) noexcept
{
    // Without this test a self-move would close the descriptor it should keep.
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

int Fd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Fd::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace velmora
