#include "net/TcpConnect.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmora {

namespace {

struct Lookup {
    std::mutex mutex;
    int error = 0;
    std::vector<SockAddr> addresses;
    Fd readEnd;
    Fd writeEnd;
};

std::vector<SockAddr> ToList(addrinfo* list)
{
    std::vector<SockAddr> out;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if ((ai->ai_family != AF_INET && ai->ai_family != AF_INET6) || ai->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SockAddr a;
        std::memcpy(&a.storage, ai->ai_addr, ai->ai_addrlen);
        a.length = ai->ai_addrlen;
        out.push_back(a);
    }
    return out;
}

std::vector<SockAddr> Resolve(const std::string& host, std::uint16_t port, const Deadline& deadline, const Waker& waker)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    const std::string service = std::to_string(port);

    // Address literals need no lookup.
    addrinfo numericHints = hints;
    numericHints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &numericHints, &list) == 0) {
        auto out = ToList(list);
        ::freeaddrinfo(list);
        return out;
    }

    auto lookup = std::make_shared<Lookup>();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Error(std::string("pipe: ") + std::strerror(errno));
    lookup->readEnd = Fd(fds[0]);
    lookup->writeEnd = Fd(fds[1]);
    std::thread([lookup, host, service, hints] {
        addrinfo* result = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
        std::lock_guard lock(lookup->mutex);
        lookup->error = rc;
        if (rc == 0) {
            lookup->addresses = ToList(result);
            ::freeaddrinfo(result);
        }
        lookup->writeEnd.Close(); // the reader sees end of file: done
    }).detach();

    while (true) {
        if (!WaitReady(lookup->readEnd.Get(), WaitFor::Read, deadline, waker))
            throw Error("ホスト " + host + " の名前解決が時間切れになりました");
        char c;
        const auto n = ::read(lookup->readEnd.Get(), &c, 1);
        if (n == 0)
            break;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    std::lock_guard lock(lookup->mutex);
    if (lookup->error != 0)
        throw Error("ホスト " + host + " が見つかりません: " + ::gai_strerror(lookup->error));
    return lookup->addresses;
}

// Starts a non-blocking connect and waits for its outcome; returns 0 or the errno.
int TryConnect(const SockAddr& address, Fd& fd, const Deadline& deadline, const Waker& waker)
{
    fd = NewStreamSocket(address.Family());
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    if (!WaitReady(fd.Get(), WaitFor::Write, deadline, waker))
        return ETIMEDOUT;
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        return errno;
    return error;
}

} // namespace

std::string HostPortText(const std::string& host, std::uint16_t port)
{
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + std::to_string(port);
    return host + ":" + std::to_string(port);
}

Fd ConnectTcp(const std::string& host, std::uint16_t port, const Deadline& deadline, const Waker& waker)
{
    const std::vector<SockAddr> addresses = Resolve(host, port, deadline, waker);
    if (addresses.empty())
        throw Error("ホスト " + host + " のアドレスがありません");
    int error = 0;
    for (const SockAddr& address : addresses) {
        Fd fd;
        error = TryConnect(address, fd, deadline, waker);
        if (error == 0)
            return fd;
        if (error == ETIMEDOUT)
            break;
    }
    if (error == ETIMEDOUT)
        throw Error(HostPortText(host, port) + " への接続が時間切れになりました");
    throw Error(HostPortText(host, port) + " に接続できません: " + std::strerror(error));
}

Fd ConnectAddress(const SockAddr& address, const Deadline& deadline, const Waker& waker)
{
    Fd fd;
    const int error = TryConnect(address, fd, deadline, waker);
    const std::string where = HostPortText(address.Address(), static_cast<std::uint16_t>(address.Port()));
    if (error == ETIMEDOUT)
        throw Error("データ接続 " + where + " が時間切れになりました");
    if (error != 0)
        throw Error("データ接続 " + where + " を開けません: " + std::strerror(error));
    return fd;
}

} // namespace velmora
