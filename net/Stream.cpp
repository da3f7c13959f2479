/*
 * Moves bytes over one non-blocking connection, straight through recv and send until StartTls sets
 * m_ssl, and through OpenSSL from then on. ReadSome and WriteAll try first and wait only when
 * nothing can move; after a failed SSL call, WaitForTls turns OpenSSL's verdict into a wait, an
 * end of stream or an exception. Both extend the caller's deadline when bytes move, so it limits a
 * stall rather than the whole transfer. CloseTls must run before Close, as it still needs the
 * socket.
 */
#include "net/Stream.h"

#include "net/tls/CertificateCheck.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstring>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace velmora {

Stream::Stream(Fd fd, const Waker& waker, std::string name)
    : m_fd(std::move(fd)), m_waker(waker), m_name(std::move(name))
{
}

Stream::~Stream()
{
    // The body runs before the members are destroyed, so the SSL object goes while m_fd still
    // exists. SSL_free leaves the socket open, because SSL_set_fd does not hand over its
    // ownership.
    if (m_ssl)
        SSL_free(m_ssl);
}

void Stream::ThrowTimeout(bool reading, const Deadline& deadline) const
{
    if (reading)
        throw Error(m_name + ": サーバーからの応答が " + LimitText(deadline.Limit()) + "ありませんでした (時間切れ)");
    throw Error(m_name + ": 送信が " + LimitText(deadline.Limit()) + "進みませんでした (時間切れ)");
}

bool Stream::WaitForTls(int ret, Deadline& deadline, bool reading)
{
    // `ret` must come from the latest SSL call on m_ssl, made with an empty error queue, because
    // SSL_get_error judges by both.
    const int error = SSL_get_error(m_ssl, ret);
    // Saved before further calls can change it; the SSL_ERROR_SYSCALL case depends on it.
    const int savedErrno = LastSocketError();
    switch (error) {
    // A write can end up here too, when TLS must first receive something. The timeout then speaks
    // of a missing reply, whatever `reading` says.
    case SSL_ERROR_WANT_READ:
        if (!WaitReady(Handle(), WaitFor::Read, deadline, m_waker))
            ThrowTimeout(true, deadline);
        return true;
    case SSL_ERROR_WANT_WRITE:
        if (!WaitReady(Handle(), WaitFor::Write, deadline, m_waker))
            ThrowTimeout(reading, deadline);
        return true;
    case SSL_ERROR_ZERO_RETURN:
        return false;
    case SSL_ERROR_SYSCALL:
        ERR_clear_error();
        // No system error behind it: the peer closed without close_notify, which counts as the end
        // of the stream.
        if (savedErrno == 0)
            return false;
        throw Error(m_name + ": 接続が切れました: " + SocketErrorText(savedErrno));
    default: {
        const std::string reason = TlsErrorReason();
        throw Error(m_name + ": TLS の通信に失敗しました: " + (reason.empty() ? "不明なエラー" : reason));
    }
    }
}

std::size_t Stream::ReadSome(char* buffer, std::size_t size, Deadline& deadline)
{
    while (true) {
        if (m_ssl) {
            // An entry left in the thread's error queue by an earlier call would make
            // SSL_get_error misjudge this one.
            ERR_clear_error();
            std::size_t n = 0;
            const int ret = SSL_read_ex(m_ssl, buffer, size, &n);
            if (ret == 1) {
                deadline.Extend();
                return n;
            }
            if (!WaitForTls(ret, deadline, true))
                return 0;
            continue;
        }
        // The cap of 1 << 30 bytes keeps the size within an int, which Winsock takes; a larger
        // buffer is just filled in part.
        const auto n = ::recv(Handle(), buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
        if (n >= 0) {
            // 0 is the peer's close, not progress, so it does not extend the deadline.
            if (n > 0)
                deadline.Extend();
            return static_cast<std::size_t>(n);
        }
        const int error = LastSocketError();
        if (Interrupted(error))
            continue;
        if (!WouldBlock(error))
            throw Error(m_name + ": 接続が切れました: " + SocketErrorText(error));
        if (!WaitReady(Handle(), WaitFor::Read, deadline, m_waker))
            ThrowTimeout(true, deadline);
    }
}

// These bytes have already left the socket, so poll does not show them. Whoever waits on Handle
// directly must ask here first.
std::size_t Stream::Pending() const { return m_ssl ? static_cast<std::size_t>(SSL_pending(m_ssl)) : 0; }

void Stream::WriteAll(const char* data, std::size_t size, Deadline& deadline)
{
    while (size > 0) {
        if (m_ssl) {
            ERR_clear_error();
            std::size_t n = 0;
            // After a wait the call is repeated with the same data and size, as OpenSSL expects
            // for an unfinished write.
            const int ret = SSL_write_ex(m_ssl, data, size, &n);
            if (ret == 1) {
                data += n;
                size -= n;
                deadline.Extend();
                continue;
            }
            // The end of the stream is normal for a reader, but here bytes are still unsent, so it
            // is an error.
            if (!WaitForTls(ret, deadline, false))
                throw Error(m_name + ": 相手が接続を閉じました");
            continue;
        }
        // Outside Windows kSendFlags holds MSG_NOSIGNAL: a vanished peer gives an error here
        // instead of SIGPIPE, which by default ends the process.
        const auto n = ::send(Handle(), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), kSendFlags);
        // The socket may take only a part: if 4000 of 10000 bytes go, the next turn sends the
        // other 6000.
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            deadline.Extend();
            continue;
        }
        // A result of 0 carries no error code; it is handled like a full socket and goes on to the
        // wait.
        const int error = n < 0 ? LastSocketError() : 0;
        if (n < 0 && Interrupted(error))
            continue;
        if (n < 0 && !WouldBlock(error))
            throw Error(m_name + ": 接続が切れました: " + SocketErrorText(error));
        if (!WaitReady(Handle(), WaitFor::Write, deadline, m_waker))
            ThrowTimeout(false, deadline);
    }
}

void Stream::WriteNoWait(const std::string& data)
{
    if (m_ssl) {
        ERR_clear_error();
        std::size_t n = 0;
        // The outcome is ignored and nothing is retried. Clearing the queue afterwards keeps a
        // failure here from being blamed on a later call.
        SSL_write_ex(m_ssl, data.data(), data.size(), &n);
        ERR_clear_error();
        return;
    }
    [[maybe_unused]] const auto n = ::send(Handle(), data.data(), static_cast<int>(data.size()), kNoWaitSendFlags);
}

void Stream::StartTls(const TlsContext& context, const std::string& host, const TlsTrust& trust, SSL_SESSION* session,
                      Deadline& deadline)
{
    m_ssl = SSL_new(context.Get());
    if (!m_ssl)
        throw Error(m_name + ": TLS を用意できません: " + TlsErrorReason());
    SSL_set_fd(m_ssl, Handle());
    // The check gets a pointer to this member, so the pin is copied first and stays in place while
    // SSL_connect runs.
    m_pin = trust.pin;
    PrepareCertificateCheck(m_ssl, host, trust, &m_pin);
    // Must precede SSL_connect, which offers the session; a server that declines it gets a full
    // handshake.
    if (session)
        SSL_set_session(m_ssl, session);
    while (true) {
        ERR_clear_error();
        const int ret = SSL_connect(m_ssl);
        if (ret == 1)
            return;
        const int error = SSL_get_error(m_ssl, ret);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // Nothing extends the deadline between rounds, so it covers the handshake as a whole.
            const bool ready =
                WaitReady(Handle(), error == SSL_ERROR_WANT_READ ? WaitFor::Read : WaitFor::Write, deadline, m_waker);
            if (!ready)
                throw Error(m_name + ": TLS の開始が " + LimitText(deadline.Limit()) +
                            "で終わりませんでした (時間切れ)");
            continue;
        }
        // Asked before the general error text is built, so a refused certificate reaches the
        // caller as its own exception type.
        if (std::optional<CertificateError> refused = CertificateFailure(m_ssl, m_name, host, trust)) {
            ERR_clear_error();
            throw *refused;
        }
        std::string reason = TlsErrorReason();
        if (reason.empty())
            reason = error == SSL_ERROR_SYSCALL && LastSocketError() != 0 ? SocketErrorText(LastSocketError())
                                                                          : "サーバーが接続を閉じました";
        throw Error(m_name + ": " + host + " との TLS 接続に失敗しました: " + reason);
    }
}

CertificateFacts Stream::PeerFacts() const
{
    // The get0 call only lends the certificate, so nothing is freed here. A plain connection
    // yields empty facts.
    X509* peer = m_ssl ? SSL_get0_peer_certificate(m_ssl) : nullptr;
    return peer ? FactsOf(peer) : CertificateFacts{};
}

// The get1 call adds a reference, which passes to the SessionPtr, so the session can outlive this
// stream.
SessionPtr Stream::Session() const { return SessionPtr(m_ssl ? SSL_get1_session(m_ssl) : nullptr); }

void Stream::CloseTls(Deadline& deadline)
{
    if (!m_ssl)
        return;
    while (true) {
        ERR_clear_error();
        const int ret = SSL_shutdown(m_ssl);
        if (ret == 1)
            return; // both sides sent close_notify
        if (ret == 0)
            break; // ours is sent
        if (!WaitForTls(ret, deadline, false))
            return;
    }
    // Wait for the peer's close_notify or its close; anything it still sends is dropped. A reset
    // here is no failure: the server's final reply says whether it stored everything.
    char sink[4096];
    while (true) {
        ERR_clear_error();
        std::size_t n = 0;
        const int ret = SSL_read_ex(m_ssl, sink, sizeof sink, &n);
        if (ret == 1)
            continue;
        const int error = SSL_get_error(m_ssl, ret);
        // Whatever is not a request to wait ends the closing quietly, be it close_notify, a bare
        // close or a reset.
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            return;
        }
        if (!WaitReady(Handle(), error == SSL_ERROR_WANT_READ ? WaitFor::Read : WaitFor::Write, deadline, m_waker))
            ThrowTimeout(true, deadline);
    }
}

void Stream::Close(const Deadline& deadline) { CloseGracefully(m_fd, deadline); }

bool Stream::HasUnreadBytes() const
{
    char c;
    // Peeking leaves the byte for the next read. A closed connection gives 0 and an empty socket
    // -1, so both answer false.
    return ::recv(Handle(), &c, 1, kPeekNoWaitFlags) > 0;
}

} // namespace velmora
