/*
 * Carries bytes between processes over Unix-domain stream sockets and provides a folder and a file
 * lock to go with them. A server calls ListenLocal, which uses ConnectLocal to find out whether an
 * occupied path still has a listener; a client calls ConnectLocal and gets failures as a result,
 * not an exception. SendAll and ReceiveAll then move the data, sleeping in WaitFor whenever the
 * socket is not ready. Nothing marks a message's length: ReceiveAll succeeds only when the peer
 * closes its sending side.
 */
#include "platform/LocalSocket.h"

#include "platform/Error.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora {
namespace {

std::string SystemError(int error) { return std::strerror(error); }

sockaddr_un Address(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path exactly as long as the field is refused too, because the copy below includes the
    // terminating NUL.
    if (path.size() >= sizeof address.sun_path)
        throw Error("ソケットのパスが長すぎます: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

Fd NewSocket()
{
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        throw Error("ソケットを作れません: " + SystemError(errno));
    return fd;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already past gives 0, so poll only looks and returns; a negative number would
    // make it wait without limit.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for events on fd until deadline; false on time-out or error.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        // A hang-up or socket error also counts as ready; the caller learns of it from its next
        // send or recv.
        if (ready > 0)
            return true;
        // After a signal the loop polls again with the time left until the same deadline, so
        // signals cannot stretch the wait.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

std::string PrivateRuntimeFolder(const std::string& runtimeDir)
{
    // A relative path would make the folder depend on the current directory.
    if (runtimeDir.empty() || runtimeDir.front() != '/')
        throw Error("XDG_RUNTIME_DIR が設定されていません");
    std::string folder = runtimeDir;
    if (folder.back() != '/')
        folder += '/';
    folder += "velmora";
    // A folder from an earlier run is accepted here and judged by the checks below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error(folder + " を作れません: " + SystemError(errno));
    // Whatever was there must be our own folder that no one else can enter: the sockets in it
    // are reachable by whoever can enter it.
    struct stat info {};
    // lstat looks at a symbolic link itself, so a link fails the folder test below wherever it
    // points.
    if (::lstat(folder.c_str(), &info) != 0)
        throw Error(folder + " を調べられません: " + SystemError(errno));
    // The mask keeps the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 0050 and
    // is refused.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 0077) != 0)
        throw Error(folder + " はこのユーザーだけのフォルダーではありません");
    return folder + "/";
}

std::string PrivateRuntimeFolder()
{
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    return PrivateRuntimeFolder(runtimeDir != nullptr ? runtimeDir : "");
}

Fd ListenLocal(const std::string& path)
{
    const sockaddr_un address = Address(path);
    Fd fd = NewSocket();
    // bind fails with EADDRINUSE whenever the path exists, even if the process that made it is
    // long gone.
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EADDRINUSE)
            throw Error(path + " で待ち受けられません: " + SystemError(errno));
        LocalConnection probe = ConnectLocal(path);
        // A probe that failed for another reason, such as missing permission, also stops here: the
        // path is removed only when nobody was found listening.
        if (probe.outcome != ConnectOutcome::NoListener)
            throw Error(path + " では別のプロセスが待ち受けています");
        // Left by a process that ended: nobody will answer on it again.
        ::unlink(path.c_str());
        if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw Error(path + " で待ち受けられません: " + SystemError(errno));
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd.Get(), 16) != 0)
        throw Error(path + " で待ち受けられません: " + SystemError(errno));
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) | O_NONBLOCK);
    return fd;
}

LocalConnection ConnectLocal(const std::string& path)
{
    LocalConnection result;
    try {
        const sockaddr_un address = Address(path);
        Fd fd = NewSocket();
        int rc;
        do
            rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        while (rc != 0 && errno == EINTR);
        if (rc == 0) {
            result.outcome = ConnectOutcome::Connected;
            result.fd = std::move(fd);
        } else if (errno == ENOENT || errno == ECONNREFUSED) {
            // Either there is no socket file, or there is one that nobody listens on. ListenLocal
            // unlinks the path on this answer, so other errors must not be counted here.
            result.outcome = ConnectOutcome::NoListener;
        } else {
            result.errorText = path + " に接続できません: " + SystemError(errno);
        }
    } catch (const Error& e) {
        // A path that is too long or a socket that cannot be made ends up in errorText, like a
        // failed connect.
        result.errorText = e.what();
    }
    return result;
}

uid_t PeerUid(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel writes back how much it filled in. A shorter answer could leave the uid at its
    // initial 0, which is root.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        throw Error("接続相手のユーザーがわかりません: " + SystemError(errno));
    return credentials.uid;
}

bool SendAll(int fd, const std::string& bytes, int timeoutMs)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that ends the
        // process. MSG_DONTWAIT keeps this call from blocking whatever mode fd is in, so that all
        // waiting happens in WaitFor.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The time-out starts anew at each wait, so it limits one stall and not the whole
            // transfer.
            if (!WaitFor(fd, POLLOUT, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

bool ReceiveAll(int fd, std::string& buffer, std::size_t maxBytes, int timeoutMs)
{
    // One deadline covers all the reads, unlike in SendAll.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char chunk[8192];
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline))
            return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0) {
            // Readiness can turn out to be false; going back to WaitFor keeps the deadline in
            // force.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return false;
        }
        // Tested before appending, so buffer never grows past maxBytes. What it held on entry
        // counts as well.
        if (buffer.size() + static_cast<std::size_t>(n) > maxBytes)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Waits without a time limit until the lock is free. The lock belongs to the open descriptor, so
// the caller must keep the returned Fd for as long as it needs the lock.
Fd LockFile(const std::string& path)
{
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600));
    if (!fd.Valid())
        throw Error(path + " を開けません: " + SystemError(errno));
    int rc;
    do
        rc = ::flock(fd.Get(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        throw Error(path + " をロックできません: " + SystemError(errno));
    return fd;
}

} // namespace velmora
