#include "net/ssh/SshSession.h"

#include "net/Socket.h"
#include "platform/Error.h"
#include "platform/PrintableText.h"

#include <libssh/libssh.h>
#include <openssl/evp.h>

#include <algorithm>
#include <mutex>

namespace velmora {

namespace {

void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

// The first string of a key blob is the key's type as the protocol names it.
std::string BlobType(const std::string& blob)
{
    if (blob.size() < 4)
        return {};
    const std::size_t n = (static_cast<unsigned char>(blob[0]) << 24) | (static_cast<unsigned char>(blob[1]) << 16) |
                          (static_cast<unsigned char>(blob[2]) << 8) | static_cast<unsigned char>(blob[3]);
    if (n > blob.size() - 4)
        return {};
    return blob.substr(4, n);
}

std::string DecodeBase64(const std::string& text)
{
    std::string out(text.size() / 4 * 3 + 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return {};
    std::size_t size = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts the padding as zero bytes.
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it)
        --size;
    out.resize(size);
    return out;
}

} // namespace

SshSession::SshSession(int fd, const std::string& host, std::uint16_t port, const std::string& where)
    : m_fd(fd), m_where(where)
{
    InitLibrary();
    const int forLibssh = DuplicateSocket(fd);
    m_session = forLibssh < 0 ? nullptr : ssh_new();
    if (m_session == nullptr) {
        if (forLibssh >= 0)
            CloseSocket(forLibssh);
        CloseSocket(fd);
        throw Error("SSH の準備ができません");
    }
    const unsigned portValue = port;
    const int no = 0;
    // Trust is decided by the account's host key alone: nothing read from or written to
    // known_hosts, and no OpenSSH configuration file changes where or how we connect.
    const bool ok = ssh_options_set(m_session, SSH_OPTIONS_HOST, host.c_str()) == 0 &&
                    ssh_options_set(m_session, SSH_OPTIONS_PORT, &portValue) == 0 &&
                    ssh_options_set(m_session, SSH_OPTIONS_PROCESS_CONFIG, &no) == 0 &&
                    ssh_options_set(m_session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null") == 0 &&
                    ssh_options_set(m_session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") == 0;
    m_libsshFd = forLibssh;
    socket_t socket = static_cast<socket_t>(forLibssh);
    if (!ok || ssh_options_set(m_session, SSH_OPTIONS_FD, &socket) != 0) {
        const std::string why = ssh_get_error(m_session);
        ssh_free(m_session);
        CloseSocket(forLibssh);
        CloseSocket(fd);
        throw Error("SSH の設定ができません: " + why);
    }
}

SshSession::~SshSession()
{
    // Never wait for a server that may have gone: the goodbye is sent if it fits at once.
    ssh_set_blocking(m_session, 0);
    // libssh never closes a socket it was given, except on some failed connects, where it has
    // forgotten the number; a disconnect forgets it too, so it is taken first. Before a
    // connect, libssh has not taken it yet.
    const socket_t forLibssh = m_handedOver && !m_disconnected ? ssh_get_fd(m_session) : m_libsshFd;
    if (!m_disconnected && ssh_is_connected(m_session))
        ssh_disconnect(m_session);
    ssh_free(m_session);
    if (forLibssh != SSH_INVALID_SOCKET)
        CloseSocket(static_cast<int>(forLibssh));
    CloseSocket(m_fd);
}

void SshSession::StopWaiting() { ssh_set_blocking(m_session, 0); }

void SshSession::Goodbye(const Deadline& deadline)
{
    if (!ssh_is_connected(m_session))
        return;
    const int left = deadline.RemainingMs();
    if (left <= 0)
        return;
    SetTimeout(std::chrono::milliseconds(left));
    ssh_set_blocking(m_session, 1);
    // What is still queued (the channel's close) goes first.
    if (ssh_blocking_flush(m_session, left) != SSH_OK)
        return;
    // libssh writes a packet at once only when it has seen the socket writable since its last
    // write, and closes the socket right after queueing the disconnect: one poll lets the
    // disconnect out before the close.
    ssh_event event = ssh_event_new();
    if (event == nullptr)
        return;
    if (ssh_event_add_session(event, m_session) == SSH_OK) {
        ssh_event_dopoll(event, std::max(1, deadline.RemainingMs()));
        ssh_event_remove_session(event, m_session);
    }
    ssh_event_free(event);
    const socket_t forLibssh = m_handedOver ? ssh_get_fd(m_session) : m_libsshFd;
    ssh_disconnect(m_session);
    m_disconnected = true;
    m_libsshFd = static_cast<int>(forLibssh);
}

void SshSession::SetTimeout(std::chrono::milliseconds limit)
{
    const long ms = std::max<long>(1, static_cast<long>(limit.count()));
    const long seconds = ms / 1000;
    const long usec = (ms % 1000) * 1000;
    ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &seconds);
    ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT_USEC, &usec);
}

void SshSession::LimitTo(const Deadline& deadline)
{
    const int left = deadline.RemainingMs();
    if (left <= 0)
        ThrowTimeout(deadline);
    SetTimeout(std::chrono::milliseconds(left));
}

void SshSession::ThrowTimeout(const Deadline& deadline) const
{
    throw Error("サーバー " + m_where + ": サーバーからの応答が " + LimitText(deadline.Limit()) +
                "ありませんでした (時間切れ)");
}

void SshSession::Fail(const std::string& what, const Deadline& deadline) const
{
    // libssh measures its own time-outs; a few milliseconds between its clock and ours must not
    // turn a time-out into a vague error.
    if (deadline.RemainingMs() <= 50)
        ThrowTimeout(deadline);
    // It may carry the server's own words (a disconnect message).
    std::string why = PrintableText(ssh_get_error(m_session));
    if (why.empty())
        why = "接続が切れました";
    throw Error("サーバー " + m_where + ": " + what + ": " + why);
}

void SshSession::Handshake(const Deadline& deadline)
{
    LimitTo(deadline);
    m_handedOver = true;
    if (ssh_connect(m_session) != SSH_OK)
        Fail("SSH 接続に失敗しました", deadline);
}

HostKeyFacts SshSession::PresentedHostKey() const
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_session, &key) != SSH_OK || key == nullptr)
        throw Error("サーバー " + m_where + " のホスト鍵を読めません");
    char* base64 = nullptr;
    const int rc = ssh_pki_export_pubkey_base64(key, &base64);
    ssh_key_free(key);
    if (rc != SSH_OK || base64 == nullptr)
        throw Error("サーバー " + m_where + " のホスト鍵を読めません");
    const std::string bytes = DecodeBase64(base64);
    ssh_string_free_char(base64);
    return HostKeyFacts{BlobType(bytes), HostKeyFingerprint(bytes)};
}

ssh_channel_struct* SshSession::OpenSftpChannel(const Deadline& deadline)
{
    ssh_channel channel = ssh_channel_new(m_session);
    if (channel == nullptr)
        Fail("チャネルを作れません", deadline);
    LimitTo(deadline);
    if (ssh_channel_open_session(channel) != SSH_OK) {
        ssh_channel_free(channel);
        Fail("セッションを開けません", deadline);
    }
    LimitTo(deadline);
    if (ssh_channel_request_subsystem(channel, "sftp") != SSH_OK) {
        ssh_channel_free(channel);
        Fail("SFTP を開始できません (サーバーが SFTP を提供していない可能性があります)", deadline);
    }
    return channel;
}

} // namespace velmora
