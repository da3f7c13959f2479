#pragma once

#include "net/Deadline.h"
#include "net/SocketHeaders.h"
#include "platform/Fd.h"

#include <optional>
#include <string>

namespace velmora {

// Wakes every wait of one client from another thread (an eventfd in each poll set; on Windows
// the reading end of a loopback socket pair), so a disconnect ends a blocked operation at once.
class Waker {
public:
    Waker();
    void Wake();
    void Drain();
    // True once woken (until drained); for loops that make progress without ever waiting.
    bool Fired() const;
    int Handle() const { return m_fd.Get(); }

private:
    Fd m_fd;
    Fd m_writer; // Windows: the pair's other end, written by Wake
};

// Thrown when a wait was ended by the waker.
class Aborted : public std::exception {
public:
    const char* what() const noexcept override { return "aborted"; }
};

// A socket address with its length.
struct SockAddr {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    std::string Address() const; // numeric, without brackets or port
    unsigned Port() const;
    void SetPort(unsigned port);
    bool SameHost(const SockAddr& other) const;
};

enum class WaitFor { Read, Write };

// Waits until `fd` is ready or the deadline passes (returns false), or the waker fires (throws
// Aborted).
bool WaitReady(int fd, WaitFor what, const Deadline& deadline, const Waker& waker);

enum class Ready { First, Second, TimedOut };
// Waits until `fd` is ready (First) or `other` has something to read (Second), as WaitReady;
// First wins when both are. The single place where this client blocks on sockets.
Ready WaitEither(int fd, WaitFor what, int other, const Deadline& deadline, const Waker& waker);

// A non-blocking TCP socket of the address's family, CLOEXEC, with Nagle's delay off.
Fd NewStreamSocket(int family);

// A socket of the address's family bound to it (port 0: any free port) and listening for one
// connection.
Fd ListenOn(const SockAddr& address);
// A connection waiting on `listener`, taken without waiting; nothing when none is there (or it
// went again before it was taken).
std::optional<Fd> AcceptWaiting(int listener);

SockAddr LocalAddress(int fd);
SockAddr PeerAddress(int fd);

// The error of the last failed socket call of this thread (errno; WSAGetLastError on Windows),
// what it means, and the text for messages.
int LastSocketError();
bool WouldBlock(int error);        // no data or room yet, or a connect under way
bool Interrupted(int error);       // a signal came in between: try again
constexpr int kTimedOutError = -2; // ours: never a system's error number
std::string SocketErrorText(int error);
// The text of an error getaddrinfo returned.
std::string LookupErrorText(int error);

// For sockets handed to a library by number (libssh): a second number for the same socket
// (-1 on failure), closing one number, and shutting both directions so that every wait on the
// socket in any thread returns at once.
int DuplicateSocket(int fd);
void CloseSocket(int fd);
void ShutdownSocket(int fd);

// Ends a connection whose peer may still send. On Windows our side is shut first and what
// arrives within the deadline is read and dropped: closing a socket with unread bytes there sends
// a reset, which a server takes for a broken transfer. Elsewhere the socket is closed at once.
void CloseGracefully(Fd& fd, const Deadline& deadline);

} // namespace velmora
