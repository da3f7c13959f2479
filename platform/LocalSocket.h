#pragma once

#include "platform/Fd.h"

#include <string>
#include <sys/types.h>

namespace velmora {

// Stream sockets between processes of one machine, named by a path in the file system.

// The folder "velmora/" in $XDG_RUNTIME_DIR for this user's sockets and locks, ending in "/".
// Created owner-only (0700) when missing; refused (Error naming the folder) when it is not a
// folder of this user that only this user can enter, or when $XDG_RUNTIME_DIR is unset or relative.
std::string PrivateRuntimeFolder();
// The same under runtimeDir instead of $XDG_RUNTIME_DIR.
std::string PrivateRuntimeFolder(const std::string& runtimeDir);

// Binds and listens on path. A socket file left by a process that ended (nobody accepts on it) is
// removed first; a socket someone listens on is left alone and Error says so. The descriptor is
// non-blocking and closed on exec.
Fd ListenLocal(const std::string& path);

// What ConnectLocal found.
enum class ConnectOutcome {
    Connected,
    NoListener, // no socket file, or a file nobody listens on
    Failed,     // anything else: errorText says what
};

struct LocalConnection {
    ConnectOutcome outcome = ConnectOutcome::Failed;
    Fd fd;
    std::string errorText;
};

LocalConnection ConnectLocal(const std::string& path);

// The user id of the process on the other end of a connected socket (SO_PEERCRED).
// Throws Error when the system cannot tell.
uid_t PeerUid(int fd);

// Writes all of bytes; false when the peer went away or timeoutMs passed without progress.
bool SendAll(int fd, const std::string& bytes, int timeoutMs);

// Appends what arrives to buffer until the peer closes its side, maxBytes is exceeded or timeoutMs
// passes since the call. Returns true only when the peer closed its sending side in time with no
// more than maxBytes sent.
bool ReceiveAll(int fd, std::string& buffer, std::size_t maxBytes, int timeoutMs);

// Holds an exclusive lock (flock) on a file, created owner-only when missing; waits for it.
// The lock goes with the last descriptor of its open file: one inherited across exec keeps it.
Fd LockFile(const std::string& path);

} // namespace velmora
