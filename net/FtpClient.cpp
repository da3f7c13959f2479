/*
 * Uploads files over FTP, optionally with TLS, on one control connection that is kept between
 * calls. Connect logs in and builds the session; ChangeDir and Put need it, and m_operation lets
 * one operation run at a time. Disconnect may come from another thread: it sets m_abort and wakes
 * the waker so that the running operation gives up, then takes the lock and closes the session. In
 * ChangeDir and Put a Refusal leaves the session open, while other failures during the exchange
 * with the server close it.
 */
#include "net/FtpClient.h"

#include "crypto/Wipe.h"
#include "net/ControlChannel.h"
#include "net/DataAddress.h"
#include "net/FileSender.h"
#include "net/HostPort.h"
#include "net/RemoteName.h"
#include "net/SigPipeBlock.h"
#include "net/Socket.h"
#include "net/Stream.h"
#include "net/TcpConnect.h"
#include "net/Tls.h"
#include "platform/Error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// A refusal by the server: the session itself is still sound.
class Refusal : public Error {
public:
    using Error::Error;
};

[[noreturn]] void Refuse(const std::string& what, const FtpReply& reply)
{
    throw Refusal("サーバーが " + what + " を受け付けませんでした: " + reply.LastLine());
}

bool Positive(const FtpReply& reply) { return reply.code >= 200 && reply.code < 300; }

// "/a/b.txt" gives "b.txt"; a path without a slash is returned whole, and one ending in a slash
// gives an empty name.
std::string OwnNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ListsUtf8(const FtpReply& feat)
{
    for (std::string line : feat.lines) {
        // For a line of nothing but spaces the search gives npos, and erase then empties the line.
        line.erase(0, line.find_first_not_of(' '));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
        if (line == "UTF8")
            return true;
    }
    return false;
}

} // namespace

// One open control connection and what was learnt on it.
struct FtpClient::Session {
    Session(Fd fd, const Waker& waker, const std::string& name, std::chrono::milliseconds idle,
            const Trace& trace)
        : stream(std::move(fd), waker, name), control(stream, idle, trace)
    {
    }

    Stream stream;
    // Built from stream, so it must stay declared after it: members are initialised in declaration
    // order.
    ControlChannel control;
    // Null on a plain connection; Put goes by this when it decides whether to encrypt the data
    // connection.
    std::unique_ptr<TlsContext> tls;
    std::string tlsHost;
    // Settled at login from the FEAT reply; decides whether names go out as UTF-8 or as Shift-JIS.
    bool utf8 = false;
};

// Serialises operations and lets Disconnect on another thread end the running one.
class FtpClient::OperationGuard {
public:
    // Takes m_operation first and m_stateMutex second. Disconnect keeps the same order, so the two
    // cannot deadlock.
    OperationGuard(FtpClient& client, bool connecting) : m_client(client), m_lock(client.m_operation)
    {
        std::lock_guard state(client.m_stateMutex);
        if (connecting) {
            client.m_abort = false;
            client.m_waker->Drain();
        } else if (client.m_abort) {
            // Throwing here releases m_lock but skips the destructor, which is fine because m_busy
            // has not been set yet.
            throw Error("切断されたため中止しました");
        }
        client.m_busy = true;
        // Lets Disconnect recognise a call made from inside this operation, such as from a
        // progress callback.
        client.m_busyThread = std::this_thread::get_id();
    }
    ~OperationGuard()
    {
        // The body runs before the members are destroyed, so m_busy turns false while m_operation
        // is still held.
        std::lock_guard state(m_client.m_stateMutex);
        m_client.m_busy = false;
    }

private:
    FtpClient& m_client;
    std::unique_lock<std::timed_mutex> m_lock;
    SigPipeBlock m_sigpipe;
};

FtpClient::FtpClient() : m_waker(std::make_unique<Waker>()) {}

FtpClient::~FtpClient()
{
    Disconnect();
    SecureWipe(m_password.data(), m_password.size());
}

void FtpClient::SetHost(const std::string& host) { m_host = host; }
void FtpClient::SetUser(const std::string& user) { m_user = user; }
void FtpClient::SetPassword(const std::string& password)
{
    // Overwritten before the assignment, which may free the old buffer with the text still in it.
    SecureWipe(m_password.data(), m_password.size());
    m_password = password;
}
void FtpClient::SetPort(std::uint16_t port) { m_port = port; }
void FtpClient::SetTls(Tls tls) { m_tls = tls; }
void FtpClient::SetPassive(bool passive) { m_passive = passive; }
void FtpClient::SetLimits(const Limits& limits) { m_limits = limits; }
void FtpClient::SetTrace(Trace trace) { m_trace = std::move(trace); }

// The caller must hold m_operation. Calling it without a session does no harm.
void FtpClient::CloseLocked()
{
    m_connected = false;
    m_session.reset();
}

void FtpClient::Connect()
{
    OperationGuard guard(*this, true);
    // An earlier session is dropped first, so a failed Connect does not leave the old one in use.
    CloseLocked();
    try {
        const HostPort hp = ParseHostPort(m_host, m_port);
        const std::string where = HostPortText(hp.host, hp.port);
        Fd fd = ConnectTcp(hp.host, hp.port, Deadline(m_limits.connect), *m_waker);
        m_session = std::make_unique<Session>(std::move(fd), *m_waker, "サーバー " + where, m_limits.idle, m_trace);
        ControlChannel& control = m_session->control;

        FtpReply reply = control.Read();
        while (reply.code >= 100 && reply.code < 200) // "120 ready in n minutes"
            reply = control.Read();
        if (reply.code != 220)
            throw Error("サーバー " + where + " が接続を受け付けませんでした: " + reply.LastLine());

        // TLS starts before USER, so that the user name and password travel encrypted.
        if (m_tls == Tls::Explicit) {
            reply = control.Command("AUTH SSL");
            if (reply.code >= 500 && reply.code < 600) // servers that speak only RFC 4217
                reply = control.Command("AUTH TLS");
            if (reply.code != 234 && reply.code != 334)
                Refuse("TLS への切り替え (AUTH)", reply);
            // Bytes already buffered here arrived in the clear. Kept, they could be taken for
            // replies received over TLS, so the connection is given up.
            if (control.HasUnreadInput())
                throw Error("サーバー " + where + " が TLS の開始前に余分なデータを送ってきました");
            m_session->tls = std::make_unique<TlsContext>();
            m_session->tlsHost = hp.host;
            Deadline deadline(m_limits.idle);
            m_session->stream.StartTls(*m_session->tls, hp.host, nullptr, deadline);
        }

        reply = control.Command("USER " + m_user);
        // PASS is sent only when the server asks for it with 331; a 230 straight after USER is
        // already a login.
        if (reply.code == 331) {
            std::string pass = "PASS " + m_password;
            const WipeOnExit wipe(pass);
            reply = control.Command(pass);
        }
        if (reply.code != 230 && reply.code != 202)
            throw Error("ログインできませんでした: " + reply.LastLine());

        // PROT P has to follow PBSZ. It makes the server expect TLS on data connections, which Put
        // starts whenever the session has a TLS context.
        if (m_tls == Tls::Explicit) {
            reply = control.Command("PBSZ 0");
            if (!Positive(reply))
                Refuse("PBSZ 0", reply);
            reply = control.Command("PROT P");
            if (!Positive(reply))
                Refuse("PROT P", reply);
        }

        reply = control.Command("FEAT");
        // When FEAT fails or does not list UTF8, utf8 stays false and names are sent as Shift-JIS.
        if (reply.code == 211 && ListsUtf8(reply)) {
            control.Command("OPTS UTF8 ON"); // refused by some servers that use UTF-8 anyway
            m_session->utf8 = true;
        }

        // Binary type: without it the server could convert line ends and store a file that differs
        // from the local one.
        reply = control.Command("TYPE I");
        if (!Positive(reply))
            Refuse("TYPE I", reply);
        // Set last, because ChangeDir and Put take it as proof that the whole login sequence
        // succeeded.
        m_connected = true;
    } catch (const Aborted&) {
        CloseLocked();
        throw Error("接続は切断により中止されました");
    } catch (...) {
        CloseLocked();
        throw;
    }
}

void FtpClient::ChangeDir(const std::string& dir)
{
    OperationGuard guard(*this, false);
    if (!m_session || !m_connected)
        throw Error("サーバーに接続していません");
    // Encoded outside the try block: a name that cannot be sent throws before any command goes
    // out, and the session stays open.
    const std::string wire = EncodeRemoteName(dir, m_session->utf8, "フォルダー名");
    try {
        const FtpReply reply = m_session->control.Command("CWD " + wire);
        if (reply.code != 200 && reply.code != 250)
            Refuse("フォルダー \"" + dir + "\" への移動 (CWD)", reply);
    } catch (const Refusal&) {
        // The server's answer has been read, so the control connection is in step for the next
        // command.
        throw;
    } catch (const Aborted&) {
        CloseLocked();
        throw Error("転送は切断により中止されました");
    } catch (...) {
        CloseLocked();
        throw;
    }
}

void FtpClient::Put(const std::string& localPath, const std::string& remoteName, const Progress& progress)
{
    OperationGuard guard(*this, false);
    if (!m_session || !m_connected)
        throw Error("サーバーに接続していません");
    // The local file first: a file that cannot be read leaves no empty file on the server.
    Fd file(::open(localPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.Valid())
        throw Error(localPath + " を開けません: " + std::strerror(errno));
    // O_NONBLOCK keeps open from hanging on a FIFO without a writer; this check then turns away
    // everything but regular files.
    struct stat st{};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(localPath + " は通常のファイルではありません");
    const std::string name = remoteName.empty() ? OwnNameOf(localPath) : remoteName;
    const std::string wireName = EncodeRemoteName(name, m_session->utf8, "ファイル名");
    // The size at the start serves only for progress, as the file may still change while it is
    // sent.
    const auto total = static_cast<std::uint64_t>(st.st_size);

    Session& s = *m_session;
    ControlChannel& control = s.control;
    const bool secure = s.tls != nullptr;
    // With TLS the data connection is passive whatever m_passive says.
    const bool passive = secure || m_passive;
    try {
        const SockAddr peer = PeerAddress(s.stream.Handle());
        std::optional<Stream> data;
        Fd listener;
        if (passive) {
            std::optional<std::uint16_t> port;
            // A PASV reply has room for an IPv4 address only, so IPv6 asks with EPSV first. A
            // server that answers 500 or above gets PASV after all, which works because only the
            // port is taken from the reply.
            if (peer.Family() == AF_INET6) {
                const FtpReply reply = control.Command("EPSV");
                if (reply.code == 229)
                    port = ParseEpsvPort(reply.LastLine());
                else if (reply.code >= 500)
                    port = ParsePasvPort(control.Command("PASV").LastLine());
                else
                    Refuse("EPSV", reply);
            } else {
                const FtpReply reply = control.Command("PASV");
                if (reply.code != 227)
                    Refuse("PASV", reply);
                port = ParsePasvPort(reply.LastLine());
            }
            if (!port)
                throw Error("サーバーのパッシブモードの応答を読めません");
            SockAddr target = peer; // never the address inside the reply
            target.SetPort(*port);
            Deadline deadline(m_limits.idle);
            data.emplace(ConnectAddress(target, deadline, *m_waker), *m_waker,
                         "データ接続 " + HostPortText(target.Address(), *port));
        } else {
            SockAddr local = LocalAddress(s.stream.Handle());
            // Port 0 lets the system pick a free port, which is read back after bind. The address
            // stays the one the control connection uses, so the server can reach it.
            local.SetPort(0);
            listener = NewStreamSocket(local.Family());
            if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&local.storage), local.length) != 0 ||
                ::listen(listener.Get(), 1) != 0)
                throw Error(std::string("データ接続を待ち受けられません: ") + std::strerror(errno));
            const SockAddr bound = LocalAddress(listener.Get());
            const auto port = static_cast<std::uint16_t>(bound.Port());
            const FtpReply reply =
                local.Family() == AF_INET6
                    ? control.Command("EPRT " + FormatEprtArgument(bound.Address(), true, port))
                    : control.Command("PORT " + FormatPortArgument(bound.Address(), port));
            if (!Positive(reply))
                Refuse(local.Family() == AF_INET6 ? "EPRT" : "PORT", reply);
        }

        const FtpReply start = control.Command("STOR " + wireName);
        if (start.code < 100 || start.code >= 200)
            Refuse("\"" + name + "\" の保存 (STOR)", start);

        // The listener was open before STOR went out, so a connection the server has already made
        // is waiting in the queue.
        if (!passive) {
            // Only the server we talk to may take our data.
            Deadline deadline(m_limits.idle);
            while (!data) {
                if (!WaitReady(listener.Get(), WaitFor::Read, deadline, *m_waker))
                    throw Error("サーバーがデータ接続を " + std::to_string(m_limits.idle.count() / 1000) +
                                " 秒開きませんでした (時間切れ)");
                Fd conn(::accept4(listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
                if (!conn.Valid()) {
                    // The connection can vanish between the wait and accept4; the loop then waits
                    // again under the same deadline.
                    if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED)
                        continue;
                    throw Error(std::string("データ接続を受け付けられません: ") + std::strerror(errno));
                }
                const SockAddr from = PeerAddress(conn.Get());
                // A connection from another host is dropped. The deadline was set once before the
                // loop, so such connections do not prolong the wait.
                if (!from.SameHost(peer))
                    continue;
                const std::string where = HostPortText(from.Address(), static_cast<std::uint16_t>(from.Port()));
                data.emplace(std::move(conn), *m_waker, "データ接続 " + where);
            }
            listener.Close();
        }

        Deadline deadline(m_limits.idle);
        std::uint64_t sent = 0;
        try {
            if (secure) {
                // After the 1xx reply (some servers reset a handshake that comes before STOR),
                // resuming the control connection's session: servers refuse data connections
                // that do not. The session is taken now, after replies were read over TLS, so a
                // TLS 1.3 ticket is in it.
                SessionPtr session = s.stream.Session();
                data->StartTls(*s.tls, s.tlsHost, session.get(), deadline);
            }
            if (progress)
                progress(0, total);
            sent = SendFile(file.Get(), localPath, *data, deadline,
                     [&](std::uint64_t sent) {
                         // A file that grows while it is sent can pass total: with total 1000 and
                         // 1200 bytes sent, this reports 1000 of 1000.
                         if (progress)
                             progress(std::min(sent, total), total);
                     });
            data->CloseTls(deadline);
        } catch (const Error& e) {
            // The server's words say more than a reset socket, when they come at once.
            data.reset();
            // The data connection is closed by now, which prompts the server to reply. The wait
            // for its words is 2 seconds, or the idle limit if that is shorter.
            std::string why = e.what();
            try {
                why += " (" + control.Read(std::min(m_limits.idle, std::chrono::milliseconds(2000))).LastLine() + ")";
            } catch (const Error&) {
            }
            // A plain Error, not a Refusal, so the handler below closes the session. Otherwise a
            // late reply to this STOR could be taken for the answer to the next command.
            throw Error(why);
        }
        // Closing the data connection is what marks the end of the file. The server sends its
        // final reply after that, so reading first would stall.
        data.reset();
        const FtpReply done = control.Read();
        if (done.code != 226 && done.code != 250)
            throw Error("\"" + name + "\" の転送に失敗しました: " + done.LastLine());
        // A file cut short while it was sent is no true copy: sendfile passes pages on as they
        // are when they leave, and the pages of a cut file can hold bytes the file never held.
        struct stat after{};
        // Compared with sent, not total, so a file that grew passes: 1200 sent and 1200 now is
        // accepted, 1200 sent and 900 now is an error.
        if (::fstat(file.Get(), &after) != 0 || static_cast<std::uint64_t>(after.st_size) < sent)
            throw Error(localPath + " が送信中に短くなったため、\"" + name + "\" は正しく送れていません");
    } catch (const Refusal&) {
        throw;
    } catch (const Aborted&) {
        CloseLocked();
        throw Error("転送は切断により中止されました");
    } catch (...) {
        CloseLocked();
        throw;
    }
}

void FtpClient::Disconnect()
{
    {
        std::lock_guard state(m_stateMutex);
        // On the operation's own thread, waiting for m_operation would never end, so this only
        // asks for the abort and returns. m_abort stays set, and later operations are refused
        // until Connect or a Disconnect from outside clears it.
        if (m_busy && m_busyThread == std::this_thread::get_id()) {
            m_abort = true; // the operation this call comes from fails at its next wait
            m_waker->Wake();
            return;
        }
    }
    std::unique_lock<std::timed_mutex> lock(m_operation, std::defer_lock);
    // The wake is repeated every 20 ms because an operation may only just be starting, and Connect
    // drains the waker as it starts.
    while (!lock.try_lock_for(std::chrono::milliseconds(20))) {
        std::lock_guard state(m_stateMutex);
        if (m_busy) {
            m_abort = true;
            m_waker->Wake();
        }
    }
    if (m_session && m_connected) {
        SigPipeBlock sigpipe; // the server may have gone already
        m_session->stream.WriteNoWait("QUIT\r\n");
    }
    CloseLocked();
    // Cleared while m_operation is still held: the abort was for the operation that has just ended
    // and must not reach the next one.
    std::lock_guard state(m_stateMutex);
    m_abort = false;
    m_waker->Drain();
}

} // namespace velmora
