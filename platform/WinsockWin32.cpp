/*
 * Builds a connected pair of loopback TCP sockets out of a temporary listener, starting the socket
 * library on the way. The listener takes a port the system picks, the writer connects to it, and
 * the accepted end becomes the reader. Both ends stay blocking until the connection stands and are
 * switched to non-blocking last. A failure at a checked step is thrown as Error with the system's
 * text.
 */
#include "platform/Winsock.h"

#include "platform/Error.h"
#include "platform/WideText.h"

#include <mutex>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace velmora {
namespace {

// Reads the calling thread's last socket error, so call it straight after the failed call, before
// another socket call can replace the code.
[[noreturn]] void ThrowSocketError(const char* what)
{
    throw Error(std::string(what) + ": " + SystemErrorText(static_cast<unsigned long>(::WSAGetLastError())));
}

void NonBlocking(SOCKET s)
{
    u_long on = 1;
    if (::ioctlsocket(s, FIONBIO, &on) != 0)
        ThrowSocketError("ioctlsocket");
}

} // namespace

void StartWinsock()
{
    static std::once_flag once;
    // Static, so a failed start is remembered: call_once does not run the lambda again, and later
    // calls throw the same error.
    static int result = 0;
    std::call_once(once, [] {
        WSADATA data{};
        result = ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    // WSAStartup returns its error code directly; WSAGetLastError cannot be used when the library
    // did not start.
    if (result != 0)
        throw Error("Winsock を開始できません: " + SystemErrorText(static_cast<unsigned long>(result)));
}

SocketPair MakeSocketPair()
{
    StartWinsock();
    Fd listener(static_cast<int>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
    if (!listener.Valid())
        ThrowSocketError("socket");
    // The port stays 0, which makes bind choose a free one; getsockname then writes the chosen
    // port back into address for the connect below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    const auto listenSocket = static_cast<SOCKET>(listener.Get());
    if (::bind(listenSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listenSocket, 1) != 0 ||
        ::getsockname(listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ThrowSocketError("socket pair");
    SocketPair pair;
    pair.writer = Fd(static_cast<int>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
    if (!pair.writer.Valid())
        ThrowSocketError("socket");
    // This can finish before accept is called on the same thread, because the listener's backlog
    // of one completes the connection.
    if (::connect(static_cast<SOCKET>(pair.writer.Get()), reinterpret_cast<sockaddr*>(&address), length) != 0)
        ThrowSocketError("socket pair");
    // Another process could connect to the port in the moment between listen and accept: only the
    // connection from our own writer's address is taken.
    sockaddr_in writerAddress{};
    int writerLength = sizeof writerAddress;
    ::getsockname(static_cast<SOCKET>(pair.writer.Get()), reinterpret_cast<sockaddr*>(&writerAddress), &writerLength);
    // A connection from elsewhere uses up one attempt; after eight without our own, the pair is
    // given up.
    for (int attempt = 0; attempt < 8 && !pair.reader.Valid(); ++attempt) {
        sockaddr_in peer{};
        int peerLength = sizeof peer;
        Fd accepted(static_cast<int>(::accept(listenSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength)));
        if (!accepted.Valid())
            ThrowSocketError("socket pair");
        if (peer.sin_port == writerAddress.sin_port && peer.sin_addr.s_addr == writerAddress.sin_addr.s_addr)
            pair.reader = std::move(accepted);
    }
    if (!pair.reader.Valid())
        throw Error("socket pair: 自分の接続を受け付けられません");
    NonBlocking(static_cast<SOCKET>(pair.reader.Get()));
    NonBlocking(static_cast<SOCKET>(pair.writer.Get()));
    return pair;
}

} // namespace velmora
