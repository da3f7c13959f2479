#include "support/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {
namespace {

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

// A mount namespace of this (single-threaded, forked) process; as a user without privileges,
// inside a user namespace that maps the user to root.
std::string EnterMountNamespace()
{
    if (::unshare(CLONE_NEWNS) == 0)
        return {};
    const int first = errno;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("unavailable: unshare: ") + std::strerror(first) + ", " + std::strerror(errno);
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "unavailable: cannot map the user into a user namespace";
    return {};
}

std::string Child(const std::string& folder, const std::string& options, const std::function<std::string()>& body)
{
    if (std::string why = EnterMountNamespace(); !why.empty())
        return why;
    // Mounts made here must not reach the rest of the system.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("unavailable: private mounts: ") + std::strerror(errno);
    if (::mount("velmora-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("unavailable: mount tmpfs: ") + std::strerror(errno);
    try {
        return body();
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    }
}

} // namespace

std::string InSmallDisk(const std::string& folder, const std::string& options, const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        ::close(fds[0]);
        const std::string result = Child(folder, options, body);
        std::size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            result.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return result + " (the child process died: status " + std::to_string(status) + ")";
    return result;
}

void FillData(const std::string& folder)
{
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last pages may take a few bytes more.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

void FillEntries(const std::string& folder)
{
    for (int i = 0;; ++i) {
        const int fd = ::open((folder + "/entry" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        ::close(fd);
    }
}

} // namespace velmora::test
