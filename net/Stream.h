#pragma once

#include "net/Deadline.h"
#include "net/Socket.h"
#include "net/tls/CertificateFacts.h"
#include "net/tls/Tls.h"
#include "net/tls/TlsTrust.h"

#include <cstddef>
#include <string>

typedef struct ssl_st SSL;

namespace velmora {

// One TCP connection to the server, plain or switched to TLS, on a non-blocking socket. Every
// wait goes through WaitReady with the caller's deadline and the client's waker; OpenSSL is
// always asked first, so bytes it already holds never cost a wait.
class Stream {
public:
    // `name` says in messages which connection failed ("制御接続 host:port").
    Stream(Fd fd, const Waker& waker, std::string name);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int Handle() const { return m_fd.Get(); }
    bool Secure() const { return m_ssl != nullptr; }
    const std::string& Name() const { return m_name; }
    const Waker& GetWaker() const { return m_waker; }

    // Bytes read into `buffer` (at least one), or 0 when the peer closed the connection.
    std::size_t ReadSome(char* buffer, std::size_t size, Deadline& deadline);
    // Bytes OpenSSL holds decrypted and unread.
    std::size_t Pending() const;
    void WriteAll(const char* data, std::size_t size, Deadline& deadline);
    // Writes what the socket takes now, without waiting; for the goodbye "QUIT".
    void WriteNoWait(const std::string& data);

    // The TLS handshake as a client of `host`, resuming `session` when given; the server's
    // certificate is checked as `trust` says (CertificateCheck.h), and a refused one throws
    // CertificateError before anything of ours goes over the connection.
    void StartTls(const TlsContext& context, const std::string& host, const TlsTrust& trust, SSL_SESSION* session,
                  Deadline& deadline);
    // What the server's certificate says, once the handshake succeeded.
    CertificateFacts PeerFacts() const;
    // The session to resume on data connections (the newest one, with its ticket).
    SessionPtr Session() const;
    // Sends close_notify, then waits for the peer's close_notify or its close.
    void CloseTls(Deadline& deadline);
    // Ends the connection in order (CloseGracefully in Socket.h); the stream is unusable after.
    void Close(const Deadline& deadline);
    // True when the socket holds bytes not read yet (plain bytes or TLS records); never waits.
    bool HasUnreadBytes() const;

private:
    [[noreturn]] void ThrowTimeout(bool reading, const Deadline& deadline) const;
    // After an SSL call failed with `ret`: waits as OpenSSL asks (true), reports the end of the
    // stream (false), or throws.
    bool WaitForTls(int ret, Deadline& deadline, bool reading);

    Fd m_fd;
    const Waker& m_waker;
    std::string m_name;
    SSL* m_ssl = nullptr;
    std::string m_pin; // read by the certificate check during the handshake
};

} // namespace velmora
