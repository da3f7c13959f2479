#include "net/ftp/FtpClient.h"

#include "net/ConnectionLost.h"
#include "net/HostPort.h"
#include "net/LoginRefused.h"
#include "net/SigPipeBlock.h"
#include "net/Socket.h"
#include "net/Stream.h"
#include "net/TcpConnect.h"
#include "net/ftp/ControlChannel.h"
#include "net/ftp/DataAddress.h"
#include "net/ftp/FileSender.h"
#include "net/ftp/RemoteName.h"
#include "net/tls/CertificateFacts.h"
#include "net/tls/Tls.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <cctype>
#include <optional>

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

bool ListsFeature(const FtpReply& feat, const std::string& feature)
{
    for (std::string line : feat.lines) {
        line.erase(0, line.find_first_not_of(' '));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
        if (line == feature)
            return true;
    }
    return false;
}

// Replies by which a server says it lost the connection or the transfer for now (closing,
// data connection failed or cut, local error): worth another try on a new connection.
bool SaysTransferLost(int code) { return code == 421 || code == 425 || code == 426 || code == 450 || code == 451; }

// The server lost the transfer but the control connection is still in step: the session stays.
class LostInStep : public ConnectionLost {
public:
    using ConnectionLost::ConnectionLost;
};

// The server will not take a file under this name here (upload-only folders and the like).
class StoreRefused : public Refusal {
public:
    using Refusal::Refusal;
};

// A failure that says nothing about the connection (no space, a file that changed): not retried.
class Final : public Error {
public:
    using Error::Error;
};

} // namespace

// One open control connection and what was learnt on it.
struct FtpClient::Session {
    Session(Fd fd, const Waker& waker, const std::string& name, std::chrono::milliseconds idle, const Trace& trace)
        : stream(std::move(fd), waker, name), control(stream, idle, trace)
    {
    }

    Stream stream;
    ControlChannel control;
    std::unique_ptr<TlsContext> tls;
    std::string tlsHost;
    TlsTrust trust; // as it was at Connect, for every data connection of the session
    bool utf8 = false;
    bool restStream = false; // the server continues a STOR after "REST offset"
};

// The data connection of one transfer: the server's address, and the connection itself once it
// is made (passive) or taken (active), or meanwhile our listening socket (active).
struct FtpClient::DataChannel {
    SockAddr peer;
    std::optional<Stream> stream;
    Fd listener;
};

// Serialises operations and lets Disconnect on another thread end the running one.
class FtpClient::OperationGuard {
public:
    OperationGuard(FtpClient& client, bool connecting) : m_client(client), m_lock(client.m_operation)
    {
        std::lock_guard state(client.m_stateMutex);
        if (connecting) {
            client.m_abort = false;
            client.m_waker->Drain();
        } else if (client.m_abort) {
            throw Error("切断されたため中止しました");
        }
        client.m_busy = true;
        client.m_busyThread = std::this_thread::get_id();
    }
    ~OperationGuard()
    {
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
    SecureWipe(m_password.data(), m_password.size());
    m_password = password;
}
void FtpClient::SetPort(std::uint16_t port) { m_port = port; }
void FtpClient::SetTls(Tls tls) { m_tls = tls; }
void FtpClient::SetTrust(const TlsTrust& trust) { m_trust = trust; }
void FtpClient::SetPassive(bool passive) { m_passive = passive; }
void FtpClient::SetLimits(const Limits& limits) { m_limits = limits; }
void FtpClient::SetTrace(Trace trace) { m_trace = std::move(trace); }
void FtpClient::SetSafeReplace(bool on) { m_safeReplace = on; }

void FtpClient::CloseLocked()
{
    m_connected = false;
    m_session.reset();
}

FtpClient::Session& FtpClient::ConnectedSession()
{
    if (!m_session || !m_connected)
        throw Error("サーバーに接続していません");
    return *m_session;
}

template <typename Conversation>
void FtpClient::Converse(OnRefusal onRefusal, const char* abortedMessage, Conversation&& conversation)
{
    try {
        conversation();
    } catch (const Refusal&) {
        if (onRefusal == OnRefusal::Close)
            CloseLocked();
        throw;
    } catch (const LostInStep&) {
        throw;
    } catch (const Aborted&) {
        CloseLocked();
        throw Error(abortedMessage);
    } catch (...) {
        CloseLocked();
        throw;
    }
}

void FtpClient::Connect()
{
    OperationGuard guard(*this, true);
    CloseLocked();
    m_certificate.reset();
    m_direct = !m_safeReplace;
    Converse(OnRefusal::Close, "接続は切断により中止されました", [&] {
        const HostPort hp = ParseHostPort(m_host, m_port);
        const std::string where = HostPortText(hp.host, hp.port);
        Fd fd = ConnectTcp(hp.host, hp.port, Deadline(m_limits.connect), *m_waker);
        m_session = std::make_unique<Session>(std::move(fd), *m_waker, "サーバー " + where, m_limits.idle, m_trace);
        ReadGreeting(where);
        if (m_tls == Tls::Explicit)
            SecureControl(hp.host, where);
        LogIn(where);
        if (m_tls == Tls::Explicit)
            ProtectData();
        AskFeatures();
        UseBinaryType();
        m_connected = true;
    });
}

void FtpClient::ReadGreeting(const std::string& where)
{
    ControlChannel& control = m_session->control;
    FtpReply reply = control.Read();
    while (reply.code >= 100 && reply.code < 200) // "120 ready in n minutes"
        reply = control.Read();
    if (reply.code != 220)
        throw Error("サーバー " + where + " が接続を受け付けませんでした: " + reply.LastLine());
}

void FtpClient::SecureControl(const std::string& host, const std::string& where)
{
    ControlChannel& control = m_session->control;
    FtpReply reply = control.Command("AUTH SSL");
    if (reply.code >= 500 && reply.code < 600) // servers that speak only RFC 4217
        reply = control.Command("AUTH TLS");
    if (reply.code != 234 && reply.code != 334)
        Refuse("TLS への切り替え (AUTH)", reply);
    if (control.HasUnreadInput())
        throw Error("サーバー " + where + " が TLS の開始前に余分なデータを送ってきました");
    m_session->tls = std::make_unique<TlsContext>();
    m_session->tlsHost = host;
    m_session->trust = m_trust;
    Deadline deadline(m_limits.idle);
    m_session->stream.StartTls(*m_session->tls, host, m_session->trust, nullptr, deadline);
    m_certificate = m_session->stream.PeerFacts();
}

void FtpClient::LogIn(const std::string& where)
{
    ControlChannel& control = m_session->control;
    FtpReply reply = control.Command("USER " + m_user);
    if (reply.code == 331) {
        std::string pass = "PASS " + m_password;
        const WipeOnExit wipe(pass);
        reply = control.Command(pass);
    }
    if (reply.code != 230 && reply.code != 202)
        throw LoginRefused(where, reply.LastLine());
}

void FtpClient::ProtectData()
{
    ControlChannel& control = m_session->control;
    FtpReply reply = control.Command("PBSZ 0");
    if (!Positive(reply))
        Refuse("PBSZ 0", reply);
    reply = control.Command("PROT P");
    if (!Positive(reply))
        Refuse("PROT P", reply);
}

void FtpClient::AskFeatures()
{
    ControlChannel& control = m_session->control;
    const FtpReply reply = control.Command("FEAT");
    m_session->restStream = reply.code == 211 && ListsFeature(reply, "REST STREAM");
    if (reply.code == 211 && ListsFeature(reply, "UTF8")) {
        control.Command("OPTS UTF8 ON"); // refused by some servers that use UTF-8 anyway
        m_session->utf8 = true;
    }
}

void FtpClient::UseBinaryType()
{
    const FtpReply reply = m_session->control.Command("TYPE I");
    if (!Positive(reply))
        Refuse("TYPE I", reply);
}

void FtpClient::ChangeDir(const std::string& dir)
{
    OperationGuard guard(*this, false);
    Session& s = ConnectedSession();
    const std::string wire = EncodeRemoteName(dir, s.utf8, "フォルダー名");
    Converse(OnRefusal::KeepSession, "転送は切断により中止されました", [&] {
        const FtpReply reply = s.control.Command("CWD " + wire);
        if (reply.code != 200 && reply.code != 250)
            Refuse("フォルダー \"" + dir + "\" への移動 (CWD)", reply);
    });
}

void FtpClient::Put(const std::string& localPath, const std::string& remoteName, const Progress& progress, PutMode mode)
{
    OperationGuard guard(*this, false);
    const Session& s = ConnectedSession();
    // The local file first: a file that cannot be read leaves no empty file on the server.
    const LocalFile file(localPath);
    const std::string name = remoteName.empty() ? OwnName(localPath) : remoteName;
    const std::string wireName = EncodeRemoteName(name, s.utf8, "ファイル名");
    const std::string part = PartName(name);
    const std::string wirePart = EncodeRemoteName(part, s.utf8, "ファイル名");
    Converse(OnRefusal::KeepSession, "転送は切断により中止されました", [&] {
        if (m_direct) {
            const std::uint64_t offset = mode == PutMode::Resume ? ResumeOffset(wireName, file.Size()) : 0;
            Transfer(file, name, wireName, offset, progress);
            return;
        }
        const std::uint64_t offset = mode == PutMode::Resume ? ResumeOffset(wirePart, file.Size()) : 0;
        try {
            Transfer(file, part, wirePart, offset, progress);
        } catch (const StoreRefused& e) {
            if (offset != 0)
                throw;
            // No second name here (an upload-only folder, say): the file goes under its own.
            FallBackToDirect(std::string("\"") + part + "\" を作れません: " + e.what());
            Transfer(file, name, wireName, 0, progress);
            return;
        } catch (const LostInStep& e) {
            throw LostInStep(std::string(e.what()) + " (途中までのファイル \"" + part +
                             "\" がサーバーに残っている可能性があります)");
        } catch (const ConnectionLost& e) {
            throw ConnectionLost(std::string(e.what()) + " (途中までのファイル \"" + part +
                                 "\" がサーバーに残っている可能性があります)");
        } catch (const CertificateError& e) {
            // Refused on the data connection, after STOR made the part: the conversation is out of
            // step, so the part cannot be removed safely. The published file was never touched.
            throw CertificateError(std::string(e.what()) + " (途中までのファイル \"" + part +
                                       "\" がサーバーに残っている可能性があります)",
                                   e.problem(), e.facts(), e.host(), e.pinned());
        } catch (const Final& e) {
            // The transfer failed but the connection is sound: the part file goes, the old
            // file under the name was never touched.
            if (m_session && Delete(wirePart))
                throw Final(e.what());
            throw Final(std::string(e.what()) + " (途中までのファイル \"" + part + "\" がサーバーに残っています)");
        }
        if (Rename(wirePart, wireName))
            return;
        // A server that stores the part but will not rename it: the file goes again under its
        // own name, and the part is removed.
        FallBackToDirect("\"" + part + "\" を \"" + name + "\" に名前を変更できません");
        Transfer(file, name, wireName, 0, progress);
        if (!Delete(wirePart) && m_trace) // the file is stored: the result says it went direct
            m_trace("* \"" + part + "\" を削除できず、サーバーに残っています");
    });
}

void FtpClient::FallBackToDirect(const std::string& why)
{
    m_direct = true;
    if (m_trace)
        m_trace("* " + why + "。この接続では以降、ファイルを直接その名前に書き込みます");
}

std::optional<std::uint64_t> FtpClient::StoredSize(const std::string& wireName)
{
    const FtpReply reply = m_session->control.Command("SIZE " + wireName);
    if (reply.code != 213)
        return std::nullopt;
    std::string text = reply.LastLine().size() > 4 ? reply.LastLine().substr(4) : std::string();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

std::uint64_t FtpClient::ResumeOffset(const std::string& wireName, std::uint64_t fileSize)
{
    if (!m_session->restStream)
        return 0;
    const std::optional<std::uint64_t> held = StoredSize(wireName);
    if (!held || *held == 0 || *held > fileSize)
        return 0;
    return *held;
}

void FtpClient::Transfer(const LocalFile& file, const std::string& name, const std::string& wireName,
                         std::uint64_t offset, const Progress& progress)
{
    try {
        DataChannel channel;
        OpenDataChannel(channel);
        if (offset != 0) {
            const FtpReply rest = m_session->control.Command("REST " + std::to_string(offset));
            if (rest.code != 350)
                offset = 0; // and the STOR below starts the file over
            else if (m_trace)
                m_trace("* \"" + name + "\" を " + std::to_string(offset) + " バイト目から続けます");
        }
        Store(name, wireName);
        AcceptDataConnection(channel, name);
        const std::uint64_t sent = SendAndClose(channel, file, offset, progress);
        ReadTransferReply(name);
        // A file cut below what was sent is no true copy of anything it held.
        if (file.ShorterThan(sent))
            throw Final(file.Path() + " が送信中に短くなったため、\"" + PublishedName(name) +
                        "\" は正しく送れていません");
        // A data connection cut on its way can still end in 226: a server takes the end of the
        // stream for the end of the file. The size it holds tells (where it answers SIZE).
        if (const std::optional<std::uint64_t> held = StoredSize(wireName); held && *held != sent)
            throw ConnectionLost("\"" + PublishedName(name) + "\" はサーバーに " + std::to_string(*held) +
                                 " バイトしか届いていません (" + std::to_string(sent) + " バイト送信)");
    } catch (const Refusal&) {
        throw;
    } catch (const Final&) {
        throw;
    } catch (const ConnectionLost&) {
        throw;
    } catch (const CertificateError&) {
        throw;
    } catch (const LocalFileError&) {
        throw;
    } catch (const Aborted&) {
        throw;
    } catch (const Error& e) {
        // The control or data connection ended or stalled.
        throw ConnectionLost(e.what());
    }
}

bool FtpClient::Rename(const std::string& fromWire, const std::string& toWire)
{
    ControlChannel& control = m_session->control;
    const FtpReply from = control.Command("RNFR " + fromWire);
    if (from.code != 350)
        return false;
    const FtpReply to = control.Command("RNTO " + toWire);
    return Positive(to);
}

bool FtpClient::Delete(const std::string& wireName)
{
    try {
        return Positive(m_session->control.Command("DELE " + wireName));
    } catch (const Error&) {
        return false;
    }
}

void FtpClient::OpenDataChannel(DataChannel& channel)
{
    channel.peer = PeerAddress(m_session->stream.Handle());
    // Secure data connections are always passive.
    if (m_session->tls || m_passive)
        EnterPassive(channel);
    else
        OfferActive(channel);
}

void FtpClient::EnterPassive(DataChannel& channel)
{
    ControlChannel& control = m_session->control;
    std::optional<std::uint16_t> port;
    if (channel.peer.Family() == AF_INET6) {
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
    SockAddr target = channel.peer; // never the address inside the reply
    target.SetPort(*port);
    Deadline deadline(m_limits.idle);
    channel.stream.emplace(ConnectAddress(target, deadline, *m_waker), *m_waker,
                           "データ接続 " + HostPortText(target.Address(), *port));
}

void FtpClient::OfferActive(DataChannel& channel)
{
    SockAddr local = LocalAddress(m_session->stream.Handle());
    local.SetPort(0);
    channel.listener = ListenOn(local);
    const SockAddr bound = LocalAddress(channel.listener.Get());
    const auto port = static_cast<std::uint16_t>(bound.Port());
    const bool v6 = local.Family() == AF_INET6;
    const FtpReply reply = v6 ? m_session->control.Command("EPRT " + FormatEprtArgument(bound.Address(), true, port))
                              : m_session->control.Command("PORT " + FormatPortArgument(bound.Address(), port));
    if (!Positive(reply))
        Refuse(v6 ? "EPRT" : "PORT", reply);
}

void FtpClient::Store(const std::string& name, const std::string& wireName)
{
    const FtpReply reply = m_session->control.Command("STOR " + wireName);
    if (reply.code == 421)
        throw ConnectionLost("\"" + name + "\" の保存 (STOR) に失敗しました: " + reply.LastLine());
    if (SaysTransferLost(reply.code))
        throw LostInStep("\"" + name + "\" の保存 (STOR) に失敗しました: " + reply.LastLine());
    if (reply.code == 550 || reply.code == 553)
        throw StoreRefused("サーバーが \"" + name + "\" の保存 (STOR) を受け付けませんでした: " + reply.LastLine());
    if (reply.code < 100 || reply.code >= 200)
        Refuse("\"" + name + "\" の保存 (STOR)", reply);
}

void FtpClient::AcceptDataConnection(DataChannel& channel, const std::string& name)
{
    if (channel.stream)
        return; // passive: made already
    ControlChannel& control = m_session->control;
    // A reply on the control connection meanwhile is the server giving up (425 when it cannot
    // reach us, 550...): it ends the wait at once.
    const auto replyEndsTheWait = [&] {
        const FtpReply reply = control.Read();
        if (reply.code < 200)
            return; // more news on the way; the connection may still come
        if (reply.code != 421 && SaysTransferLost(reply.code))
            throw LostInStep("サーバーが \"" + name + "\" の保存 (STOR) に失敗しました: " + reply.LastLine());
        if (reply.code >= 400)
            Refuse("\"" + name + "\" の保存 (STOR)", reply);
        throw Error("サーバーがデータ接続なしに \"" + name + "\" の転送を終えました: " + reply.LastLine());
    };
    Deadline deadline(m_limits.idle);
    while (!channel.stream) {
        if (control.HasUnreadInput()) {
            replyEndsTheWait();
            continue;
        }
        switch (WaitEither(channel.listener.Get(), WaitFor::Read, m_session->stream.Handle(), deadline, *m_waker)) {
        case Ready::TimedOut:
            throw Error("サーバーがデータ接続を " + LimitText(m_limits.idle) + "開きませんでした (時間切れ)");
        case Ready::Second:
            replyEndsTheWait();
            break;
        case Ready::First:
            if (std::optional<Fd> conn = AcceptWaiting(channel.listener.Get())) {
                // Only the server we talk to may take our data.
                const SockAddr from = PeerAddress(conn->Get());
                if (!from.SameHost(channel.peer))
                    break;
                const std::string where = HostPortText(from.Address(), static_cast<std::uint16_t>(from.Port()));
                channel.stream.emplace(std::move(*conn), *m_waker, "データ接続 " + where);
            }
            break;
        }
    }
    channel.listener.Close();
}

std::uint64_t FtpClient::SendAndClose(DataChannel& channel, const LocalFile& file, std::uint64_t offset,
                                      const Progress& progress)
{
    Session& s = *m_session;
    Stream& data = *channel.stream;
    const std::uint64_t total = file.Size();
    Deadline deadline(m_limits.idle);
    try {
        if (s.tls) {
            // After the 1xx reply (some servers reset a handshake that comes before STOR),
            // resuming the control connection's session: servers refuse data connections that
            // do not. The session is taken now, after replies were read over TLS, so a TLS 1.3
            // ticket is in it.
            SessionPtr session = s.stream.Session();
            data.StartTls(*s.tls, s.tlsHost, s.trust, session.get(), deadline);
        }
        if (progress)
            progress(std::min(offset, total), total);
        const std::uint64_t sent = offset + SendFile(file, offset, data, deadline, [&](std::uint64_t sent) {
                                       if (progress)
                                           progress(std::min(offset + sent, total), total);
                                   });
        data.CloseTls(deadline);
        data.Close(deadline);
        channel.stream.reset(); // the end of the data, for the server
        return sent;
    } catch (const CertificateError&) {
        channel.stream.reset(); // refused before a byte of the file went
        throw;
    } catch (const LocalFileError&) {
        channel.stream.reset();
        throw;
    } catch (const Aborted&) {
        throw;
    } catch (const Error& e) {
        // The server's words say more than a reset socket, when they come at once.
        channel.stream.reset();
        std::string why = e.what();
        try {
            why += " (" + s.control.Read(std::min(m_limits.idle, std::chrono::milliseconds(2000))).LastLine() + ")";
        } catch (const Error&) {
        }
        throw ConnectionLost(why);
    }
}

void FtpClient::ReadTransferReply(const std::string& name)
{
    const FtpReply reply = m_session->control.Read();
    if (reply.code != 421 && SaysTransferLost(reply.code))
        throw LostInStep("\"" + name + "\" の転送に失敗しました: " + reply.LastLine());
    if (reply.code == 421)
        throw ConnectionLost("\"" + name + "\" の転送に失敗しました: " + reply.LastLine());
    if (reply.code != 226 && reply.code != 250)
        throw Final("\"" + name + "\" の転送に失敗しました: " + reply.LastLine());
}

void FtpClient::Disconnect()
{
    {
        std::lock_guard state(m_stateMutex);
        if (m_busy && m_busyThread == std::this_thread::get_id()) {
            m_abort = true; // the operation this call comes from fails at its next wait
            m_waker->Wake();
            return;
        }
    }
    std::unique_lock<std::timed_mutex> lock(m_operation, std::defer_lock);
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
    std::lock_guard state(m_stateMutex);
    m_abort = false;
    m_waker->Drain();
}

} // namespace velmora
