#include "platform/SharedAppend.h"

#include "platform/AtomicFile.h"
#include "platform/Fd.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velmora {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// Other holders keep the file for the few milliseconds of one append; a holder that never lets
// go (a stopped process) must not stop an upload, so the wait is bounded: one bound for the whole
// append, however often other processes replace the file meanwhile.
constexpr auto kLockWait = std::chrono::seconds(3);
constexpr auto kLockPause = std::chrono::milliseconds(10);

using Clock = std::chrono::steady_clock;

bool Lock(int fd, Clock::time_point deadline, std::error_code& ec)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ec = LastError();
            return false;
        }
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kLockPause);
    }
    ec = std::make_error_code(std::errc::device_or_resource_busy);
    return false;
}

bool WriteAll(int fd, std::string_view bytes, std::error_code& ec)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ec = LastError();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadAll(int fd, std::string& content, std::error_code& ec)
{
    content.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ec = LastError();
            return false;
        }
        content.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// Opens and holds the file that path names now: a rewrite by another process between the open
// and the hold replaced it, and the new file is the one to append to.
Fd OpenHeld(const std::string& path, std::error_code& ec)
{
    // Writers that trim on every append replace the file each time; a writer may find its file
    // replaced many times in a row, so only the time bounds its tries.
    const Clock::time_point deadline = Clock::now() + kLockWait;
    for (;;) {
        Fd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
        if (!fd.Valid()) {
            ec = LastError();
            return {};
        }
        struct stat held {};
        if (::fstat(fd.Get(), &held) != 0) {
            ec = LastError();
            return {};
        }
        if (!S_ISREG(held.st_mode)) {
            ec = std::make_error_code(std::errc::invalid_argument);
            return {};
        }
        if (!Lock(fd.Get(), deadline, ec))
            return {};
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return fd;
        if (Clock::now() >= deadline) {
            ec = std::make_error_code(std::errc::device_or_resource_busy);
            return {};
        }
    }
}

} // namespace

bool AppendShared(const std::string& path, std::string_view bytes,
                  const std::function<std::optional<std::string>(const std::string& content)>& shorten,
                  std::error_code& ec)
{
    ec.clear();
    const Fd fd = OpenHeld(path, ec);
    if (!fd.Valid())
        return false;
    if (!WriteAll(fd.Get(), bytes, ec))
        return false;
    if (!shorten)
        return true;
    std::string content;
    if (!ReadAll(fd.Get(), content, ec))
        return false;
    const std::optional<std::string> shorter = shorten(content);
    if (!shorter)
        return true;
    // Replaced while still held: a process waiting for the hold finds the new file afterwards.
    return WriteFileAtomically(path, *shorter, ec, true);
}

} // namespace velmora
