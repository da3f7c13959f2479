/*
 * Turns a host name or a known address into a connected socket, with one deadline and one waker
 * for all steps. ConnectTcp resolves the name and tries the addresses in order; TryConnect returns
 * a failed connect as a code instead of throwing, so the loop can go on to the next.
 * ConnectAddress makes a single try. The lookup thread and its caller share a Lookup, whose mutex
 * guards the answer and whose waker announces it.
 */
#include "net/TcpConnect.h"

#include "platform/Error.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

namespace {

// Held through a shared_ptr by both the caller and the detached thread, so it lives until the
// later of them lets go.
struct Lookup {
    std::mutex mutex;
    int error = 0;
    std::vector<SockAddr> addresses;
    Waker done; // fired by the lookup's thread once the answer is stored
};

std::vector<SockAddr> ToList(addrinfo* list)
{
    std::vector<SockAddr> out;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        // The length check protects the copy below, whose target is a sockaddr_storage.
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
    // With this flag getaddrinfo rejects names instead of looking them up, so the call does not
    // wait on the network. It also replaces AI_ADDRCONFIG for this attempt.
    numericHints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &numericHints, &list) == 0) {
        auto out = ToList(list);
        ::freeaddrinfo(list);
        return out;
    }

    auto lookup = std::make_shared<Lookup>();
    // Everything is captured by value: the thread may still sit in getaddrinfo after Resolve has
    // thrown and its arguments are gone.
    std::thread([lookup, host, service, hints] {
        addrinfo* result = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
        std::lock_guard lock(lookup->mutex);
        lookup->error = rc;
        if (rc == 0) {
            lookup->addresses = ToList(result);
            ::freeaddrinfo(result);
        }
        // Fired after the answer is stored and with the mutex held, so a caller that wakes early
        // waits at its own lock and then finds the result complete.
        lookup->done.Wake();
    }).detach();

    // Two wakers take part: `done` is the descriptor waited for, `waker` aborts the wait. After a
    // timeout or abort the thread finishes on its own.
    if (!WaitReady(lookup->done.Handle(), WaitFor::Read, deadline, waker))
        throw Error("ホスト " + host + " の名前解決が時間切れになりました");
    std::lock_guard lock(lookup->mutex);
    if (lookup->error != 0)
        throw Error("ホスト " + host + " が見つかりません: " + LookupErrorText(lookup->error));
    return lookup->addresses;
}

// Starts a non-blocking connect and waits for its outcome; returns 0, the system's error or
// kTimedOutError.
int TryConnect(const SockAddr& address, Fd& fd, const Deadline& deadline, const Waker& waker)
{
    fd = NewStreamSocket(address.Family());
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0)
        return 0;
    // A connect under way passes this test; other errors are final for this address.
    if (const int error = LastSocketError(); !WouldBlock(error))
        return error;
    if (!WaitReady(fd.Get(), WaitFor::Write, deadline, waker))
        return kTimedOutError;
    // Being writable only says that the connect has ended. SO_ERROR tells how, with 0 for success.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0)
        return LastSocketError();
    return error;
}

} // namespace

std::string HostPortText(const std::string& host, std::uint16_t port)
{
    // A colon marks an IPv6 literal: "::1" with port 21 becomes "[::1]:21", so the port stays
    // distinct.
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + std::to_string(port);
    return host + ":" + std::to_string(port);
}

Fd ConnectTcp(const std::string& host, std::uint16_t port, const Deadline& deadline, const Waker& waker)
{
    const std::vector<SockAddr> addresses = Resolve(host, port, deadline, waker);
    // Without this check the loop would not run, and the final throw would report error 0.
    if (addresses.empty())
        throw Error("ホスト " + host + " のアドレスがありません");
    int error = 0;
    for (const SockAddr& address : addresses) {
        Fd fd;
        error = TryConnect(address, fd, deadline, waker);
        if (error == 0)
            return fd;
        // The addresses share one deadline, so after a timeout none is left for the next.
        // Otherwise the last address's error is the one reported.
        if (error == kTimedOutError)
            break;
    }
    if (error == kTimedOutError)
        throw Error(HostPortText(host, port) + " への接続が時間切れになりました");
    throw Error(HostPortText(host, port) + " に接続できません: " + SocketErrorText(error));
}

Fd ConnectAddress(const SockAddr& address, const Deadline& deadline, const Waker& waker)
{
    Fd fd;
    const int error = TryConnect(address, fd, deadline, waker);
    const std::string where = HostPortText(address.Address(), static_cast<std::uint16_t>(address.Port()));
    if (error == kTimedOutError)
        throw Error("データ接続 " + where + " が時間切れになりました");
    if (error != 0)
        throw Error("データ接続 " + where + " を開けません: " + SocketErrorText(error));
    return fd;
}

} // namespace velmora
