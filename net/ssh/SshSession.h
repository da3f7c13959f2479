#pragma once

#include "net/Deadline.h"
#include "net/ssh/SshHostKey.h"

#include <chrono>
#include <cstdint>
#include <string>

struct ssh_session_struct;
struct ssh_channel_struct;

namespace velmora {

// One SSH connection made with libssh over a socket we connected ourselves, so that connecting
// obeys our deadline and another thread can end any wait by shutting the socket down.
// Known-hosts files and OpenSSH's configuration files are never read or written: trust is the
// caller's decision (CheckHostKey).
class SshSession {
public:
    // Takes over `fd`, a connected TCP socket. `where` names the server in messages.
    SshSession(int fd, const std::string& host, std::uint16_t port, const std::string& where);
    // Closes the socket; the last thing a shutdown from another thread can reach.
    ~SshSession();
    SshSession(const SshSession&) = delete;
    SshSession& operator=(const SshSession&) = delete;

    // Version exchange and key exchange.
    void Handshake(const Deadline& deadline);
    HostKeyFacts PresentedHostKey() const;
    // Opens a session channel and starts the "sftp" subsystem on it.
    ssh_channel_struct* OpenSftpChannel(const Deadline& deadline);

    // From now on no libssh call waits: for tearing down a connection whose server may be gone.
    void StopWaiting();
    // Ends a sound connection politely: SSH's disconnect message is sent before the socket
    // closes, waiting for the connection to take it until `deadline` at most.
    void Goodbye(const Deadline& deadline);
    // Each blocking libssh call waits at most this long for the server.
    void SetTimeout(std::chrono::milliseconds limit);
    // Sets the timeout to what is left of `deadline`; throws the time-out when nothing is.
    void LimitTo(const Deadline& deadline);

    // Throws Error for a failed libssh call: the time-out when the deadline passed, else libssh's
    // own words after `what`.
    [[noreturn]] void Fail(const std::string& what, const Deadline& deadline) const;
    [[noreturn]] void ThrowTimeout(const Deadline& deadline) const;

    ssh_session_struct* Get() const { return m_session; }
    // The socket, for shutdown(2) from another thread. libssh works on a duplicate of it that
    // it may close on some errors, so this number stays ours until the session is destroyed.
    int Socket() const { return m_fd; }
    const std::string& Where() const { return m_where; }

private:
    int m_fd = -1;
    int m_libsshFd = -1;         // the duplicate libssh works on
    bool m_handedOver = false;   // whether libssh has taken m_libsshFd (at connect)
    bool m_disconnected = false; // Goodbye sent the disconnect; m_libsshFd is the socket libssh had
    ssh_session_struct* m_session = nullptr;
    std::string m_where;
};

} // namespace velmora
