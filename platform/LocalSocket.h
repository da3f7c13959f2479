#pragma once

#include "platform/Fd.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace velmora {

#ifdef _WIN32
// Windows: named pipes between processes of one user (AF_UNIX sockets do not work under Wine).
// Each end checks that the process at the other end runs as the same user (its user SID).

// The name of this user's pipe called tail: "\\.\pipe\velmora-<user SID>-<tail>".
std::string UserPipeName(const std::string& tail);

// An owned pipe handle, closed when it goes.
class PipeHandle {
public:
    PipeHandle() = default;
    explicit PipeHandle(void* handle) : m_handle(handle) {}
    PipeHandle(PipeHandle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    PipeHandle& operator=(PipeHandle&& other) noexcept;
    PipeHandle(const PipeHandle&) = delete;
    PipeHandle& operator=(const PipeHandle&) = delete;
    ~PipeHandle();

    void* Get() const { return m_handle; }
    bool Valid() const { return m_handle != nullptr; }

private:
    void* m_handle = nullptr;
};

enum class PipeOutcome {
    Connected,
    NoListener, // nobody serves the name
    Failed,     // anything else, another user's server included: errorText says what
};

struct PipeConnection {
    PipeOutcome outcome = PipeOutcome::Failed;
    PipeHandle pipe;
    std::string errorText;
};

// Connects to the server of name in message mode; a server of another user is refused.
PipeConnection ConnectPipe(const std::string& name);

// One instance of the server's end of name, waiting for a client: message mode, no clients from
// other machines, and only this user may open it. firstInstance: refused (Error) when another
// process already serves the name. Throws Error naming the pipe on failure.
PipeHandle CreatePipeInstance(const std::string& name, bool firstInstance);

// True when the process at the other end of a connected pipe runs as this user.
bool PeerIsThisUser(const PipeHandle& pipe);

// Writes one message; false when the peer went away or timeoutMs passed.
bool WriteMessage(const PipeHandle& pipe, std::string_view bytes, int timeoutMs);

// Reads one whole message into buffer; false when the peer went away, the message is longer than
// maxBytes or timeoutMs passed.
bool ReadMessage(const PipeHandle& pipe, std::string& buffer, std::size_t maxBytes, int timeoutMs);

#else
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
#endif

} // namespace velmora
