// Windows form of the socket layer: Winsock, WSAPoll, and a loopback socket pair as the waker.
#include "net/Socket.h"

#include "platform/Error.h"
#include "platform/WideText.h"
#include "platform/Winsock.h"

#include <vector>

namespace velmora {
namespace {

// The shared interface carries sockets as int. -1 widens to INVALID_SOCKET, and INVALID_SOCKET
// narrows back to -1.
SOCKET AsSocket(int fd) { return static_cast<SOCKET>(fd); }

// Call it straight after the failed call, because another Winsock call may replace the thread's
// error code.
[[noreturn]] void ThrowLast(const std::string& what) { throw Error(what + ": " + SocketErrorText(LastSocketError())); }

// Looks without waiting and reads nothing. An error or hang-up counts as input too, since WSAPoll
// reports those unasked.
bool HasInput(int fd)
{
    WSAPOLLFD p{AsSocket(fd), POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, 0) > 0;
}

} // namespace

Waker::Waker()
{
    // A wake is a byte travelling from writer to reader. The reader is the end that Handle gives
    // to the wait sets, so both ends must live as long as the waker.
    SocketPair pair = MakeSocketPair();
    m_fd = std::move(pair.reader);
    m_writer = std::move(pair.writer);
}

void Waker::Wake()
{
    // One byte is enough: a full buffer already holds a wake.
    const char one = 1;
    ::send(AsSocket(m_writer.Get()), &one, 1, 0);
}

void Waker::Drain()
{
    // Wakes pile up as separate bytes here, so one read may not clear them: 150 pending bytes
    // could come as 64, 64 and 22 before a last call ends the loop.
    char bytes[64];
    while (::recv(AsSocket(m_fd.Get()), bytes, sizeof bytes, 0) > 0) {
    }
}

bool Waker::Fired() const { return HasInput(m_fd.Get()); }

bool WaitReady(int fd, WaitFor what, const Deadline& deadline, const Waker& waker)
{
    return WaitEither(fd, what, -1, deadline, waker) != Ready::TimedOut;
}

Ready WaitEither(int fd, WaitFor what, int other, const Deadline& deadline, const Waker& waker)
{
    while (true) {
        // WSAPoll takes no negative entries: `other` is left out when there is none.
        WSAPOLLFD fds[3] = {{AsSocket(fd), static_cast<SHORT>(what == WaitFor::Read ? POLLRDNORM : POLLWRNORM), 0},
                            {AsSocket(waker.Handle()), POLLRDNORM, 0},
                            {AsSocket(other), POLLRDNORM, 0}};
        // With `other` at -1 the count of 2 hides the third entry, which then holds
        // INVALID_SOCKET.
        const int n = ::WSAPoll(fds, other >= 0 ? 3 : 2, deadline.RemainingMs());
        if (n == SOCKET_ERROR) {
            // The next turn asks the deadline for its remaining time again, so an interruption
            // does not start the wait afresh.
            if (Interrupted(LastSocketError()))
                continue;
            ThrowLast("WSAPoll");
        }
        // The waker comes first: an abort takes precedence over data that is ready at the same
        // moment.
        if (fds[1].revents)
            throw Aborted();
        // Ready, or an error/hang-up that the next call on that socket will report.
        if (fds[0].revents)
            return Ready::First;
        // Reached only when fd had nothing to report, which is how First wins over Second.
        if (other >= 0 && fds[2].revents)
            return Ready::Second;
        if (deadline.Passed())
            return Ready::TimedOut;
    }
}

Fd NewStreamSocket(int family)
{
    // Winsock refuses to create sockets until it has been started.
    StartWinsock();
    // Not inherited by programs we start, as CLOEXEC does elsewhere.
    Fd fd(static_cast<int>(::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
    if (!fd.Valid())
        throw Error("ソケットを作れません: " + SocketErrorText(LastSocketError()));
    // The mode needs its own call here. A failure is fatal because recv or send on a blocking
    // socket could hang where neither deadline nor waker reaches it.
    u_long nonBlocking = 1;
    if (::ioctlsocket(AsSocket(fd.Get()), FIONBIO, &nonBlocking) != 0)
        throw Error("ソケットを作れません: " + SocketErrorText(LastSocketError()));
    const BOOL one = TRUE;
    ::setsockopt(AsSocket(fd.Get()), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return fd;
}

Fd ListenOn(const SockAddr& address)
{
    Fd fd = NewStreamSocket(address.Family());
    // Nobody else may take over the port while we listen on it.
    const BOOL one = TRUE;
    ::setsockopt(AsSocket(fd.Get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
    // Binding comes after the exclusive option, which must be set before bind to have an effect.
    if (::bind(AsSocket(fd.Get()), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
        ::listen(AsSocket(fd.Get()), 1) != 0)
        throw Error("データ接続を待ち受けられません: " + SocketErrorText(LastSocketError()));
    return fd;
}

std::optional<Fd> AcceptWaiting(int listener)
{
    // The accepted socket inherits the listener's non-blocking mode.
    Fd conn(static_cast<int>(::accept(AsSocket(listener), nullptr, nullptr)));
    if (conn.Valid())
        return conn;
    // Kept in a variable because the tests and the message below must all speak of the same
    // failure.
    const int error = LastSocketError();
    // WSAECONNRESET means that the waiting peer left before it was accepted. The listener itself
    // still works, so this counts as nothing waiting.
    if (WouldBlock(error) || Interrupted(error) || error == WSAECONNRESET)
        return std::nullopt;
    throw Error("データ接続を受け付けられません: " + SocketErrorText(error));
}

SockAddr LocalAddress(int fd)
{
    SockAddr a;
    a.length = sizeof a.storage;
    if (::getsockname(AsSocket(fd), reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0)
        ThrowLast("getsockname");
    return a;
}

SockAddr PeerAddress(int fd)
{
    SockAddr a;
    a.length = sizeof a.storage;
    if (::getpeername(AsSocket(fd), reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0)
        ThrowLast("getpeername");
    return a;
}

int LastSocketError() { return ::WSAGetLastError(); }

// Winsock reports a non-blocking connect under way as WSAEWOULDBLOCK, the same code as for missing
// data or room.
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }

bool Interrupted(int error) { return error == WSAEINTR; }

std::string SocketErrorText(int error)
{
    // kTimedOutError is -2, which the cast below would turn into a huge number without a system
    // text.
    if (error == kTimedOutError)
        return SystemErrorText(WSAETIMEDOUT);
    return SystemErrorText(static_cast<unsigned long>(error));
}

// On Windows getaddrinfo returns Winsock error codes, so the socket texts fit.
std::string LookupErrorText(int error) { return SocketErrorText(error); }

int DuplicateSocket(int fd)
{
    // Duplication takes two steps: describe the socket for a target process, here our own, then
    // open a second handle from that description. The underlying socket lives until both are
    // closed.
    WSAPROTOCOL_INFOW info{};
    if (::WSADuplicateSocketW(AsSocket(fd), ::GetCurrentProcessId(), &info) != 0)
        return -1;
    const SOCKET copy =
        ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    return copy == INVALID_SOCKET ? -1 : static_cast<int>(copy);
}

void CloseSocket(int fd) { ::closesocket(AsSocket(fd)); }

void ShutdownSocket(int fd) { ::shutdown(AsSocket(fd), SD_BOTH); }

void CloseGracefully(Fd& fd, const Deadline& deadline)
{
    if (!fd.Valid())
        return;
    ::shutdown(AsSocket(fd.Get()), SD_SEND);
    char sink[4096];
    while (true) {
        const int n = ::recv(AsSocket(fd.Get()), sink, sizeof sink, 0);
        if (n > 0)
            continue;
        // 0 is the peer's close. Among the errors only would-block means that more may come, so
        // just that one goes on to the wait.
        if (n == 0 || !WouldBlock(LastSocketError()))
            break;
        WSAPOLLFD p{AsSocket(fd.Get()), POLLRDNORM, 0};
        // 0 means that the time is up, a negative result that the wait failed; both end the
        // draining and lead to the close.
        if (::WSAPoll(&p, 1, deadline.RemainingMs()) <= 0)
            break;
    }
    fd.Close();
}

} // namespace velmora
