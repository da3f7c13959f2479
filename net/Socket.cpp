#include "net/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/Error.h"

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
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

Waker::Waker() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_fd.Valid())
        throw Error(std::string("eventfd: ") + std::strerror(errno));
}

void Waker::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_fd.Get(), &one, sizeof one);
}

void Waker::Drain()
{
    std::uint64_t value = 0;
    [[maybe_unused]] const auto n = ::read(m_fd.Get(), &value, sizeof value);
}

std::string SockAddr::Address() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (Family() == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    } else {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    }
    return text;
}

unsigned SockAddr::Port() const
{
    if (Family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
}

void SockAddr::SetPort(unsigned port)
{
    if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(static_cast<std::uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(static_cast<std::uint16_t>(port));
}

bool SockAddr::SameHost(const SockAddr& other) const
{
    if (Family() != other.Family())
        return false;
    if (Family() == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(&other.storage)->sin6_addr, 16) == 0;
    return reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(&other.storage)->sin_addr.s_addr;
}

bool Waker::Fired() const
{
    pollfd p{m_fd.Get(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

bool WaitReady(int fd, WaitFor what, const Deadline& deadline, const Waker& waker)
{
    while (true) {
        pollfd fds[2] = {{fd, static_cast<short>(what == WaitFor::Read ? POLLIN : POLLOUT), 0},
                         {waker.Handle(), POLLIN, 0}};
        const int n = ::poll(fds, 2, deadline.RemainingMs());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(std::string("poll: ") + std::strerror(errno));
        }
        if (fds[1].revents)
            throw Aborted();
        if (n > 0)
            return true; // ready, or an error/hang-up that the next call will report
        if (deadline.Passed())
            return false;
    }
}

Fd NewStreamSocket(int family)
{
    Fd fd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd.Valid())
        throw Error(std::string("ソケットを作れません: ") + std::strerror(errno));
    const int one = 1;
    ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

SockAddr LocalAddress(int fd)
{
    SockAddr a;
    a.length = sizeof a.storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0)
        throw Error(std::string("getsockname: ") + std::strerror(errno));
    return a;
}

SockAddr PeerAddress(int fd)
{
    SockAddr a;
    a.length = sizeof a.storage;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0)
        throw Error(std::string("getpeername: ") + std::strerror(errno));
    return a;
}

} // namespace velmora
