#pragma once

#include "platform/Fd.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace velmora {

// Files handed to the running door by `velmora FILE...`, over a local socket of this user.
//
// The message, version 1:
//   "velmora-open 1\n"     the header, exactly
//   "<count>\n"            decimal, 0 to kMaxOpenPaths, no sign and no leading zero
//   <path> "\0"            count times: absolute (IsAbsolutePath), UTF-8, 1 to kMaxOpenPathBytes bytes
//   "end\n"                the explicit end; nothing may follow
// A count of 0 only asks whether a door answers. The door replies "ok\n" when it takes the files and
// "refused\n" when the message had another shape; then it closes the connection. The door acts on
// the files only once its "ok" was delivered to a sender still waiting for it; a sender that gives
// up first shuts its receiving side, so from then on the door's answer fails and nothing is done.

inline constexpr std::string_view kOpenHeader = "velmora-open 1\n";
inline constexpr std::string_view kOpenEnd = "end\n";
inline constexpr std::size_t kMaxOpenPaths = 4096;
inline constexpr std::size_t kMaxOpenPathBytes = 4096;
inline constexpr std::size_t kMaxOpenMessageBytes = 1 << 20;
inline constexpr std::string_view kOpenOk = "ok\n";
inline constexpr std::string_view kOpenRefused = "refused\n";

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

// Hands paths to the door listening on socketPath and waits for its answer (10 s). Delivered means
// the door will act on them; Failed means it never will.
enum class HandOffOutcome { Delivered, NoDoor, Failed };
struct HandOffResult {
    HandOffOutcome outcome = HandOffOutcome::Failed;
    std::string errorText; // when Failed
};
HandOffResult SendToDoor(const std::string& socketPath, const std::vector<std::string>& paths);

#ifndef _WIN32
// The door's side: a thread that accepts connections on a listening socket and serves them side
// by side, so a slow or silent client delays no other, and passes on the paths of each good
// message whose sender took the answer. A connection from another user is closed unread; a message
// of another shape, one unfinished after 5 s and one whose sender gave up are refused. All are
// logged, none is acted on.
class DoorHandOffServer {
public:
    using Opened = std::function<void(std::vector<std::string> paths)>; // on the server's thread
    using Log = std::function<void(const std::string& line)>;

    DoorHandOffServer(Fd listener, uid_t allowedUid, Opened opened, Log log);
    ~DoorHandOffServer();

    DoorHandOffServer(const DoorHandOffServer&) = delete;
    DoorHandOffServer& operator=(const DoorHandOffServer&) = delete;

    // Ends the thread at once; connections still being read are closed unanswered.
    void Stop();

    // One accepted connection whose peer is peerUid, served to its end on the caller's thread: the
    // check, the message, the answer.
    static void Serve(int connection, uid_t peerUid, uid_t allowedUid, const Opened& opened, const Log& log,
                      int timeoutMs);

private:
    struct Client;

    void Run();
    void Accept(std::vector<Client>& clients);
    // Reads what client has sent; true when it is done with (answered or given up).
    bool Read(Client& client);
    // A whole message: the answer, then the files passed on when the answer reached the sender.
    static void Answer(int connection, std::string_view bytes, const Opened& opened, const Log& log);

    Fd m_listener;
    uid_t m_allowedUid;
    Opened m_opened;
    Log m_log;
    Fd m_wakeRead;
    Fd m_wakeWrite;
    std::thread m_thread;
};
#else
// The door's named pipe for configDir: one per user and configuration folder, as the socket
// elsewhere.
std::string DoorPipeName(const std::string& configDir);

// The door's side on Windows: a thread that keeps one instance of the door's named pipe waiting
// for a client and serves the connected ones side by side, so a slow or silent client delays no
// other, and passes on the paths of each good message whose sender took the answer. A client of
// another user is closed unread (clients of other machines cannot connect); a message of another
// shape, one unfinished after 5 s and one whose sender gave up are refused. All are logged, none
// is acted on.
class DoorHandOffServer {
public:
    using Opened = std::function<void(std::vector<std::string> paths)>; // on the server's thread
    using Log = std::function<void(const std::string& line)>;

    // Throws Error naming the pipe when it cannot listen on it.
    DoorHandOffServer(std::string pipeName, Opened opened, Log log);
    ~DoorHandOffServer();

    DoorHandOffServer(const DoorHandOffServer&) = delete;
    DoorHandOffServer& operator=(const DoorHandOffServer&) = delete;

    // Ends the thread at once; clients still being read are closed unanswered.
    void Stop();

private:
    struct Instance;

    void Run();
    // Makes the next instance that waits for a client; a failure is logged and tried again later.
    void Listen();

    std::string m_pipeName;
    Opened m_opened;
    Log m_log;
    std::unique_ptr<Instance> m_listening; // made before the thread starts, so failures throw here
    void* m_stopEvent = nullptr;
    std::thread m_thread;
};
#endif

} // namespace velmora
