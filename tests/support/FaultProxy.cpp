/*
 * Relays TCP connections between a client and a server on loopback and resets them at chosen byte
 * counts. One thread accepts on the main port and hands every connection it can pair with the
 * target to a pump thread, which copies both ways. On an FTP control connection the pump rewrites
 * passive replies, opening a further listener and accept thread for the data connection. Counted
 * pumps share the byte total and the number of cuts made, so cut points run on across connections.
 * Polls time out after 100 ms so that the loops notice the stop flag.
 */
#include "support/FaultProxy.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {

namespace {

int ListenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The zeroed address asks for port 0, so the kernel chooses one and getsockname tells which.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("fault proxy: cannot listen");
    port = ntohs(addr.sin_port);
    return fd;
}

int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// send may take only part of the data, hence the loop. Without MSG_NOSIGNAL a closed peer would
// raise SIGPIPE and end the test program instead of giving false.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Closes with a reset, as a broken link or a crashed peer would.
void Reset(int fd)
{
    // Linger switched on with a time of 0 makes close send RST instead of the usual FIN.
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

} // namespace

FaultProxy::FaultProxy(const std::string& target, Mode mode, std::vector<std::uint64_t> cuts)
    : m_targetPort(std::stoi(target.substr(target.rfind(':') + 1))), m_mode(mode), m_cuts(std::move(cuts))
{
    m_listener = ListenOnLoopback(m_port);
    Spawn(std::thread([this] { Accept(m_listener, m_targetPort, m_mode == Mode::Plain, false); }));
}

FaultProxy::~FaultProxy()
{
    m_stop = true;
    std::vector<std::thread> threads;
    {
        // Swap under the lock but join without it: a running thread may be waiting for this mutex
        // in Spawn, and joining it would then deadlock.
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    // Threads spawned meanwhile are taken in the next round.
    while (!threads.empty()) {
        for (std::thread& t : threads)
            t.join();
        threads.clear();
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    ::close(m_listener);
    for (int fd : m_listeners)
        ::close(fd);
}

// A thread registers those it starts before it ends itself, so once the destructor has joined it,
// they are in the list.
void FaultProxy::Spawn(std::thread thread)
{
    std::lock_guard lock(m_mutex);
    m_threads.push_back(std::move(thread));
}

void FaultProxy::Accept(int listener, int targetPort, bool counted, bool once)
{
    while (!m_stop) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int server = ConnectLoopback(targetPort);
        // A failed connection to the target does not use up a `once` listener.
        if (server < 0) {
            ::close(client);
            continue;
        }
        Spawn(std::thread([this, client, server, counted] { Pump(client, server, counted); }));
        if (once)
            return;
    }
}

// In a 227 reply the port is p[0] * 256 + p[1]: `195,80` means 50000, and a new listener on 40001
// is sent as `156,65`. The address numbers stay as received; a line that does not parse goes back
// unchanged.
std::string FaultProxy::RewritePassive(const std::string& line)
{
    int port = -1;
    std::string head;
    std::string tail;
    if (line.rfind("227", 0) == 0) {
        const std::size_t open = line.find('(');
        unsigned h[4], p[2];
        if (open != std::string::npos &&
            std::sscanf(line.c_str() + open + 1, "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1]) == 6) {
            port = static_cast<int>(p[0] * 256 + p[1]);
            head = line.substr(0, open + 1) + std::to_string(h[0]) + "," + std::to_string(h[1]) + "," +
                   std::to_string(h[2]) + "," + std::to_string(h[3]) + ",";
            tail = ")\r\n";
        }
    } else if (line.rfind("229", 0) == 0) {
        const std::size_t open = line.find("(|||");
        if (open != std::string::npos) {
            port = std::atoi(line.c_str() + open + 4);
            head = line.substr(0, open) + "(|||";
            tail = "|)\r\n";
        }
    }
    if (port <= 0)
        return line;
    int ours = 0;
    // Listen before the reply goes out: the client may connect at once, and the backlog holds it
    // until the accept thread runs.
    const int listener = ListenOnLoopback(ours);
    {
        std::lock_guard lock(m_mutex);
        m_listeners.push_back(listener);
    }
    Spawn(std::thread([this, listener, port] { Accept(listener, port, true, true); }));
    if (line.rfind("227", 0) == 0)
        return head + std::to_string(ours / 256) + "," + std::to_string(ours % 256) + tail;
    return head + std::to_string(ours) + tail;
}

void FaultProxy::Pump(int client, int server, bool counted)
{
    const bool rewrite = m_mode == Mode::Ftp && !counted; // an FTP control connection
    std::string pending;                                  // a reply line not yet whole
    bool clientOpen = true;                               // the client still sends
    bool serverOpen = true;                               // the server still sends
    char buffer[64 * 1024];
    while (!m_stop && (clientOpen || serverOpen)) {
        // poll skips negative descriptors; a side that has ended would otherwise stay readable and
        // make the loop spin.
        pollfd p[2] = {{clientOpen ? client : -1, POLLIN, 0}, {serverOpen ? server : -1, POLLIN, 0}};
        if (::poll(p, 2, 100) <= 0)
            continue;
        if (p[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                // Only this direction ends, so the server can still answer.
                clientOpen = false;
                ::shutdown(server, SHUT_WR);
            } else {
                std::size_t pass = static_cast<std::size_t>(n);
                bool cut = false;
                if (counted) {
                    // With a cut at 1000, 900 bytes forwarded and 300 received, 100 pass and the
                    // other 200 are dropped. The lock keeps two data connections from taking the
                    // same cut; the subtraction relies on ascending cuts.
                    std::lock_guard lock(m_mutex);
                    const auto made = static_cast<std::size_t>(m_cutsMade.load());
                    const std::uint64_t sofar = m_forwarded.load();
                    if (made < m_cuts.size() && sofar + pass >= m_cuts[made]) {
                        pass = static_cast<std::size_t>(m_cuts[made] - sofar);
                        cut = true;
                        ++m_cutsMade;
                    }
                    m_forwarded += pass;
                }
                if (!WriteAll(server, buffer, pass) || cut)
                    break;
            }
        }
        if (p[1].revents) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0) {
                serverOpen = false;
                ::shutdown(client, SHUT_WR);
            } else if (!rewrite) {
                if (!WriteAll(client, buffer, static_cast<std::size_t>(n)))
                    break;
            } else {
                // Replies can arrive split, so an unfinished line waits here for its rest.
                pending.append(buffer, static_cast<std::size_t>(n));
                std::string out;
                for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    out += RewritePassive(pending.substr(0, end + 1));
                    pending.erase(0, end + 1);
                }
                if (!WriteAll(client, out.data(), out.size()))
                    break;
            }
        }
    }
    Reset(client);
    Reset(server);
}

} // namespace velmora::test
