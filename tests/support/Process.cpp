/*
 * Runs other programs with their output in files, and helps tests reach the servers among them.
 * RunProgram and ChildProcess both start through one fork and exec helper; the first blocks until
 * the exit, the second polls and ends the program in its destructor. A program that cannot be
 * executed shows up as exit code 127, not as an exception. The port helpers work without a
 * process: one picks a port before a server starts, the other retries until it answers.
 */
#include "support/Process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmora::test {

namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err)
{
    // Built before fork, because a child forked from a program with threads must not allocate. The
    // pointers borrow from `argv`, whose first entry must be a path: execv does not search PATH.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // A test that crashes must not leave its servers running.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before prctl, no signal would ever come; a changed parent pid
        // reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Appending keeps what earlier runs wrote to stderr, unless stdout names the same file,
        // which was just truncated.
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

} // namespace

int RunProgram(const std::vector<std::string>& argv, const std::string& logPath)
{
    return RunProgram(argv, logPath, logPath);
}

int RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath, const std::string& stderrPath)
{
    const pid_t pid = Spawn(argv, stdoutPath, stderrPath);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by any signal gives plain 128, without the signal number.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& stdoutPath,
                           const std::string& stderrPath)
    : m_pid(Spawn(argv, stdoutPath, stderrPath))
{
}

// waitpid reports an ended child just once, so the result is kept in m_reaped. After that the pid
// may belong to another process and must not be waited for or signalled.
bool ChildProcess::Running()
{
    if (m_reaped)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_reaped = true;
    return !m_reaped;
}

ChildProcess::~ChildProcess()
{
    if (!Running())
        return;
    ::kill(m_pid, SIGTERM);
    // Up to 100 waits of 20 ms, about 2 seconds, for an orderly exit.
    for (int i = 0; i < 100 && Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Running()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// The socket is bound but never listens, so closing it leaves the port free to bind at once.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

// `host` must be a numeric address; a colon in it selects IPv6. The deadline is checked only
// between tries, so a silent server can delay the return beyond `seconds`.
bool WaitForGreeting(const std::string& host, int port, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        sockaddr_storage ss{};
        socklen_t len;
        int family;
        if (host.find(':') != std::string::npos) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
            a->sin6_family = family = AF_INET6;
            a->sin6_port = htons(static_cast<uint16_t>(port));
            ::inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
            len = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&ss);
            a->sin_family = family = AF_INET;
            a->sin_port = htons(static_cast<uint16_t>(port));
            ::inet_pton(AF_INET, host.c_str(), &a->sin_addr);
            len = sizeof *a;
        }
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&ss), len) == 0) {
            pollfd p{fd, POLLIN, 0};
            char buf[4] = {};
            // MSG_WAITALL gathers the three digits even if they arrive apart, and the zeroed
            // fourth byte ends the string. Another code, such as 421, leads to a new try.
            if (::poll(&p, 1, 2000) == 1 && ::recv(fd, buf, 3, MSG_WAITALL) == 3 && std::string(buf) == "220") {
                ::close(fd);
                return true;
            }
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace velmora::test
