#pragma once

#include "net/Deadline.h"
#include "platform/Fd.h"

#include <optional>
#include <string>
#include <sys/socket.h>

namespace velmora {

// Wakes every wait of one client from another thread (an eventfd in each poll set), so a
// disconnect ends a blocked operation at once.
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

} // namespace velmora
