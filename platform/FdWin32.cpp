#include "platform/Fd.h"

#include <winsock2.h>

namespace velmora {

Fd& Fd::operator=(Fd&& other) noexcept
{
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
    // On Windows every descriptor the program owns is a socket.
    if (m_fd >= 0)
        ::closesocket(static_cast<SOCKET>(m_fd));
    m_fd = -1;
}

} // namespace velmora
