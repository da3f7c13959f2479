/*
 * Wraps the POSIX socket calls for non-blocking sockets and gathers the blocking in one poll call.
 * WaitReady hands its arguments to WaitEither, which watches the socket, an optional second
 * descriptor and the waker's eventfd together, so a wake from another thread ends the wait with
 * Aborted. Setup calls that fail throw Error with the errno text, while the small helpers at the
 * end let callers judge errno after calls they make themselves.
 */
#include "net/Socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/Error.h"

namespace velmora {

Waker::Waker() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_fd.Valid())
        throw Error(std::string("eventfd: ") + std::strerror(errno));
}

void Waker::Wake()
{
    const std::uint64_t one = 1;
    // Adds 1 to the eventfd's counter, which stays readable until drained. A full counter refuses
    // the write, but it is readable already, so the wake is not lost.
    [[maybe_unused]] const auto n = ::write(m_fd.Get(), &one, sizeof one);
}

void Waker::Drain()
{
    std::uint64_t value = 0;
    // One read returns the whole counter and resets it to zero, so three wakes need one drain.
    // With nothing pending it fails with EAGAIN instead of blocking.
    [[maybe_unused]] const auto n = ::read(m_fd.Get(), &value, sizeof value);
}

bool Waker::Fired() const
{
    pollfd p{m_fd.Get(), POLLIN, 0};
    // Timeout 0 only looks, and the counter keeps its value, so a later wait still sees the wake.
    return ::poll(&p, 1, 0) > 0;
}

bool WaitReady(int fd, WaitFor what, const Deadline& deadline, const Waker& waker)
{
    return WaitEither(fd, what, -1, deadline, waker) != Ready::TimedOut;
}

Ready WaitEither(int fd, WaitFor what, int other, const Deadline& deadline, const Waker& waker)
{
    while (true) {
        // poll skips entries with a negative descriptor: `other` may be left out.
        pollfd fds[3] = {{fd, static_cast<short>(what == WaitFor::Read ? POLLIN : POLLOUT), 0},
                         {waker.Handle(), POLLIN, 0},
                         {other, POLLIN, 0}};
        const int n = ::poll(fds, 3, deadline.RemainingMs());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(std::string("poll: ") + std::strerror(errno));
        }
        // Tested before the sockets, so a wake wins even when data is ready too.
        if (fds[1].revents)
            throw Aborted();
        // Ready, or an error/hang-up that the next call on that descriptor will report.
        if (fds[0].revents)
            return Ready::First;
        if (fds[2].revents)
            return Ready::Second;
        // Only the deadline decides on a timeout: if poll returns 0 before it has passed, the loop
        // waits again.
        if (deadline.Passed())
            return Ready::TimedOut;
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

Fd ListenOn(const SockAddr& address)
{
    Fd fd = NewStreamSocket(address.Family());
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
        ::listen(fd.Get(), 1) != 0)
        throw Error(std::string("データ接続を待ち受けられません: ") + std::strerror(errno));
    return fd;
}

std::optional<Fd> AcceptWaiting(int listener)
{
    Fd conn(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (conn.Valid())
        return conn;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
        return std::nullopt;
    throw Error(std::string("データ接続を受け付けられません: ") + std::strerror(errno));
}

SockAddr LocalAddress(int fd)
{
    SockAddr a;
    // In: the room in the buffer; out: the address's real size. Left at 0, no address would be
    // stored.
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

int LastSocketError() { return errno; }

// EINPROGRESS is what a non-blocking connect reports, so TryConnect can use this test too.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }

bool Interrupted(int error) { return error == EINTR; }

std::string SocketErrorText(int error) { return std::strerror(error == kTimedOutError ? ETIMEDOUT : error); }

std::string LookupErrorText(int error) { return ::gai_strerror(error); }

// Both numbers share one open socket and its non-blocking mode; closing one leaves the other
// usable.
int DuplicateSocket(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void CloseSocket(int fd) { ::close(fd); }

void ShutdownSocket(int fd) { ::shutdown(fd, SHUT_RDWR); }

void CloseGracefully(Fd& fd, const Deadline& /*deadline*/)
{
    // Here TLS's own close has read what the peer sent; the system ends the connection orderly.
    fd.Close();
}

} // namespace velmora
