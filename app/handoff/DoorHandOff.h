#pragma once

#include "platform/Fd.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace velmora {

// Files handed to the running door by `velmora FILE...`, over a local socket of this user.
//
// The message, version 1:
//   "velmora-open 1\n"     the header, exactly
//   "<count>\n"            decimal, 0 to kMaxOpenPaths, no sign and no leading zero
//   <path> "\0"            count times: absolute ("/" first), UTF-8, 1 to kMaxOpenPathBytes bytes
//   "end\n"                the explicit end; nothing may follow
// A count of 0 only asks whether a door answers. The door replies "ok\n" when it took the files and
// "refused\n" when the message had another shape; then it closes the connection.

inline constexpr std::string_view kOpenHeader = "velmora-open 1\n";
inline constexpr std::string_view kOpenEnd = "end\n";
inline constexpr std::size_t kMaxOpenPaths = 4096;
inline constexpr std::size_t kMaxOpenPathBytes = 4096;
inline constexpr std::size_t kMaxOpenMessageBytes = 1 << 20;

// Throws Error when a path does not fit the shape or the message would be too long.
std::string EncodeOpenMessage(const std::vector<std::string>& paths);

struct OpenMessage {
    bool ok = false;
    std::vector<std::string> paths; // when ok
    std::string refusal;            // when not: why, for the log
};

OpenMessage ParseOpenMessage(std::string_view bytes);

// The socket and the lock file of the door that uses configDir, in runtimeFolder (which ends in
// "/"): one door per configuration folder.
std::string DoorSocketPath(const std::string& runtimeFolder, const std::string& configDir);
std::string DoorLockPath(const std::string& runtimeFolder, const std::string& configDir);

// Hands paths to the door listening on socketPath and waits for its answer.
enum class HandOffOutcome { Delivered, NoDoor, Failed };
struct HandOffResult {
    HandOffOutcome outcome = HandOffOutcome::Failed;
    std::string errorText; // when Failed
};
HandOffResult SendToDoor(const std::string& socketPath, const std::vector<std::string>& paths);

// The door's side: a thread that accepts connections on a listening socket, one at a time, and
// passes on the paths of each good message. A connection from another user is closed unread;
// a message of another shape is refused. Both are logged, neither is acted on.
class DoorHandOffServer {
public:
    using Opened = std::function<void(std::vector<std::string> paths)>; // on the server's thread
    using Log = std::function<void(const std::string& line)>;

    DoorHandOffServer(Fd listener, uid_t allowedUid, Opened opened, Log log);
    ~DoorHandOffServer();

    DoorHandOffServer(const DoorHandOffServer&) = delete;
    DoorHandOffServer& operator=(const DoorHandOffServer&) = delete;

    // Ends the thread; a connection being read is given up.
    void Stop();

    // One accepted connection whose peer is peerUid: the check, the message, the answer.
    static void Serve(int connection, uid_t peerUid, uid_t allowedUid, const Opened& opened, const Log& log,
                      int timeoutMs);

private:
    void Run();

    Fd m_listener;
    uid_t m_allowedUid;
    Opened m_opened;
    Log m_log;
    Fd m_wakeRead;
    Fd m_wakeWrite;
    std::thread m_thread;
};

} // namespace velmora
