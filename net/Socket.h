#pragma once

#include "net/Deadline.h"

#include <atomic>
#include <string>
#include <sys/socket.h>

namespace velmora {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();
    void Close();

private:
    int m_fd = -1;
};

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
// Aborted). The single place where this client blocks on a socket.
bool WaitReady(int fd, WaitFor what, const Deadline& deadline, const Waker& waker);

// A non-blocking TCP socket of the address's family, CLOEXEC, with Nagle's delay off.
Fd NewStreamSocket(int family);

SockAddr LocalAddress(int fd);
SockAddr PeerAddress(int fd);

} // namespace velmora
