#include "net/ssh/SftpClient.h"

#include "net/ConnectionLost.h"
#include "net/HostPort.h"
#include "net/SigPipeBlock.h"
#include "net/Socket.h"
#include "net/TcpConnect.h"
#include "net/ssh/SftpChannel.h"
#include "net/ssh/SftpUpload.h"
#include "net/ssh/SftpWire.h"
#include "net/ssh/SshAuth.h"
#include "net/ssh/SshSession.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

constexpr std::uint32_t kDirectoryBits = 0170000;
constexpr std::uint32_t kDirectory = 0040000;
constexpr std::chrono::milliseconds kGoodbyeLimit{5000};

} // namespace

// One logged-in SSH connection with its SFTP channel.
struct SftpClient::Session {
    Session(int fd, const HostPort& hp, const std::string& where) : ssh(fd, hp.host, hp.port, where) {}
    ~Session()
    {
        // Closing the channel must not wait for a server that stalled or went away.
        ssh.StopWaiting();
        sftp.reset();
    }

    // The end of a session that is still sound, as the server expects it: the channel closed,
    // then SSH's disconnect, each handed to the connection before the socket closes. Files were
    // closed by each Put already.
    void Goodbye(std::chrono::milliseconds limit)
    {
        const Deadline deadline(limit);
        if (!sftp || !sftp->Sound() || !sftp->Close(deadline))
            return;
        sftp.reset(); // libssh frees its channels at the disconnect
        ssh.Goodbye(deadline);
    }

    SshSession ssh;
    std::unique_ptr<SftpChannel> sftp; // destroyed before the connection
};

// Serialises operations and lets Disconnect on another thread end the running one.
class SftpClient::OperationGuard {
public:
    OperationGuard(SftpClient& client, bool connecting) : m_client(client), m_lock(client.m_operation)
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
    SftpClient& m_client;
    std::unique_lock<std::timed_mutex> m_lock;
    SigPipeBlock m_sigpipe;
};

SftpClient::SftpClient() : m_waker(std::make_unique<Waker>()) {}

SftpClient::~SftpClient()
{
    Disconnect();
    SecureWipe(m_password.data(), m_password.size());
    SecureWipe(m_user.data(), m_user.size());
}

void SftpClient::SetHost(const std::string& host) { m_host = host; }
void SftpClient::SetUser(const std::string& user)
{
    SecureWipe(m_user.data(), m_user.size());
    m_user = user;
}
void SftpClient::SetPassword(const std::string& password)
{
    SecureWipe(m_password.data(), m_password.size());
    m_password = password;
}
void SftpClient::SetKeyFile(const std::string& path) { m_keyFile = path; }
void SftpClient::SetHostKey(const std::string& fingerprint) { m_hostKey = fingerprint; }
void SftpClient::SetLimits(const Limits& limits) { m_limits = limits; }

std::optional<HostKeyFacts> SftpClient::PresentedHostKey() const
{
    std::lock_guard lock(m_factsMutex);
    return m_presented;
}

void SftpClient::CloseLocked(bool goodbye)
{
    SigPipeBlock sigpipe; // the goodbye may go to a server that has gone
    // Only after a session that ended well and nothing to interrupt; a server that stopped
    // reading holds it up for a few seconds at most.
    if (goodbye && m_session && m_connected)
        m_session->Goodbye(std::min<std::chrono::milliseconds>(m_limits.idle, kGoodbyeLimit));
    m_connected = false;
    {
        // The socket number is forgotten before libssh closes it, so a shutdown from another
        // thread can never hit a descriptor that was reused meanwhile.
        std::lock_guard state(m_stateMutex);
        m_socket = -1;
    }
    m_session.reset();
    m_dir.clear();
}

void SftpClient::Rethrow(const char* abortedMessage)
{
    bool aborted;
    {
        std::lock_guard state(m_stateMutex);
        aborted = m_abort;
    }
    CloseLocked();
    if (aborted)
        throw Error(abortedMessage);
    throw;
}

void SftpClient::SetSafeReplace(bool on) { m_safeReplace = on; }

void SftpClient::Connect()
{
    OperationGuard guard(*this, true);
    CloseLocked();
    m_direct = !m_safeReplace;
    {
        std::lock_guard lock(m_factsMutex);
        m_presented.reset();
    }
    try {
        const HostPort hp = ParseHostPort(m_host, 22);
        const std::string where = HostPortText(hp.host, hp.port);
        const Deadline deadline(m_limits.connect);
        Fd fd = ConnectTcp(hp.host, hp.port, deadline, *m_waker);
        m_session = std::make_unique<Session>(fd.Release(), hp, where);
        {
            std::lock_guard state(m_stateMutex);
            if (m_abort)
                throw Aborted();
            m_socket = m_session->ssh.Socket();
        }
        SshSession& ssh = m_session->ssh;
        ssh.Handshake(deadline);
        const HostKeyFacts facts = ssh.PresentedHostKey();
        {
            std::lock_guard lock(m_factsMutex);
            m_presented = facts;
        }
        CheckHostKey(facts, m_hostKey, where);
        AuthenticateSsh(ssh, SshCredentials{m_user, m_password, m_keyFile}, deadline);
        m_session->sftp = std::make_unique<SftpChannel>(ssh, ssh.OpenSftpChannel(deadline));
        m_session->sftp->Start(deadline);
        ssh.SetTimeout(m_limits.idle);
        m_connected = true;
    } catch (...) {
        Rethrow("接続は切断により中止されました");
    }
}

std::string SftpClient::RemotePath(const std::string& name) const
{
    if (m_dir.empty())
        return name;
    if (m_dir.back() == '/')
        return m_dir + name;
    return m_dir + "/" + name;
}

void SftpClient::ChangeDir(const std::string& dir)
{
    OperationGuard guard(*this, false);
    if (!m_session || !m_connected)
        throw Error("サーバーに接続していません");
    // SFTP has no current folder: the folder is checked here and put in front of each name.
    std::string target;
    if (dir.empty())
        target.clear(); // the login folder
    else if (dir.front() == '/' || m_dir.empty())
        target = dir;
    else
        target = RemotePath(dir);
    try {
        SftpChannel& channel = *m_session->sftp;
        Deadline deadline(m_limits.idle);
        const std::uint32_t id = channel.NextId();
        const sftp::Reply reply =
            channel.Call(sftp::Builder(sftp::Stat).U32(id).Str(target.empty() ? "." : target).Finish(), id, deadline);
        const std::string shown = dir.empty() ? "(ログイン時のフォルダー)" : dir;
        if (reply.type == sftp::Status) {
            if (reply.status == sftp::NoSuchFile)
                throw SftpRefusal("フォルダー \"" + shown + "\" がサーバーにありません");
            throw SftpRefusal("サーバーが フォルダー \"" + shown +
                              "\" への移動を受け付けませんでした: " + sftp::StatusText(reply.status) +
                              (reply.message.empty() ? "" : " (" + ServerWords(reply.message) + ")"));
        }
        if (reply.type != sftp::Attrs)
            throw Error("サーバーの SFTP 応答が正しくありません (STAT)");
        if ((reply.attrFlags & sftp::AttrPermissions) && (reply.permissions & kDirectoryBits) != kDirectory)
            throw SftpRefusal("\"" + shown + "\" はサーバー上のフォルダーではありません");
        m_dir = target;
    } catch (const SftpRefusal&) {
        throw;
    } catch (...) {
        Rethrow("転送は切断により中止されました");
    }
}

void SftpClient::Put(const std::string& localPath, const std::string& remoteName, const Progress& progress,
                     PutMode mode)
{
    OperationGuard guard(*this, false);
    if (!m_session || !m_connected)
        throw Error("サーバーに接続していません");
    // The local file first: a file that cannot be read leaves no empty file on the server.
    const ReadOnlyFile file(localPath);
    const std::string name = remoteName.empty() ? OwnName(localPath) : remoteName;
    const std::uint64_t total = file.Size();
    try {
        if (m_direct) {
            Send(file, localPath, name, total, mode, progress);
            return;
        }
        const std::string part = PartName(name);
        try {
            Send(file, localPath, part, total, mode, progress);
        } catch (const SftpOpenRefused&) {
            if (!m_session->sftp->Sound())
                throw;
            // No second name here (an upload-only folder, say): the file goes under its own.
            m_direct = true;
            Send(file, localPath, name, total, PutMode::Fresh, progress);
            return;
        } catch (const SftpRefusal& e) {
            // Not stored whole (no space, say): the part goes, the old file was never touched.
            if (!m_session->sftp->Sound() || Remove(RemotePath(part)))
                throw;
            throw SftpRefusal(std::string(e.what()) + " (途中までのファイル \"" + part +
                              "\" がサーバーに残っています)");
        } catch (const ConnectionLost& e) {
            throw ConnectionLost(std::string(e.what()) + " (途中までのファイル \"" + part +
                                 "\" がサーバーに残っている可能性があります)");
        }
        if (Rename(RemotePath(part), RemotePath(name)))
            return;
        // A server that stores the part but will not rename it: the file goes again under its
        // own name, and the part is removed.
        m_direct = true;
        Send(file, localPath, name, total, PutMode::Fresh, progress);
        Remove(RemotePath(part)); // the file is stored: the result says it went direct
    } catch (const SftpRefusal&) {
        if (m_session && m_session->sftp->Sound())
            throw;
        Rethrow("転送は切断により中止されました");
    } catch (...) {
        Rethrow("転送は切断により中止されました");
    }
}

void SftpClient::Send(const ReadOnlyFile& file, const std::string& localPath, const std::string& name,
                      std::uint64_t total, PutMode mode, const Progress& progress)
{
    SftpChannel& channel = *m_session->sftp;
    const std::string path = RemotePath(name);
    std::uint64_t offset = 0;
    if (mode == PutMode::Resume) {
        Deadline deadline(m_limits.idle);
        const std::uint32_t id = channel.NextId();
        const sftp::Reply reply = channel.Call(sftp::Builder(sftp::Stat).U32(id).Str(path).Finish(), id, deadline);
        if (reply.type == sftp::Attrs && (reply.attrFlags & sftp::AttrSize) && reply.size <= total)
            offset = reply.size;
    }
    try {
        UploadFile(channel, file, localPath, path, name, offset, total, m_limits.idle, progress, [this] {
            std::lock_guard state(m_stateMutex);
            return m_abort;
        });
    } catch (const SftpRefusal&) {
        throw;
    } catch (const Error& e) {
        bool aborted;
        {
            std::lock_guard state(m_stateMutex);
            aborted = m_abort;
        }
        // A session that broke or stalled mid-file; a local read failure leaves it sound.
        if (!aborted && !channel.Sound())
            throw ConnectionLost(e.what());
        throw;
    }
}

bool SftpClient::Rename(const std::string& from, const std::string& to)
{
    SftpChannel& channel = *m_session->sftp;
    Deadline deadline(m_limits.idle);
    const auto ok = [&](const std::string& packet, std::uint32_t id) {
        const sftp::Reply reply = channel.Call(packet, id, deadline);
        return reply.type == sftp::Status && reply.status == sftp::Ok;
    };
    if (channel.Offers(sftp::kPosixRename)) {
        const std::uint32_t id = channel.NextId();
        return ok(sftp::Builder(sftp::Extended).U32(id).Str(sftp::kPosixRename).Str(from).Str(to).Finish(), id);
    }
    // Plain SFTP rename will not replace a file: the old one goes first, just before.
    Remove(to);
    const std::uint32_t id = channel.NextId();
    return ok(sftp::Builder(sftp::Rename).U32(id).Str(from).Str(to).Finish(), id);
}

bool SftpClient::Remove(const std::string& path)
{
    SftpChannel& channel = *m_session->sftp;
    if (!channel.Sound())
        return false;
    Deadline deadline(m_limits.idle);
    const std::uint32_t id = channel.NextId();
    const sftp::Reply reply = channel.Call(sftp::Builder(sftp::Remove).U32(id).Str(path).Finish(), id, deadline);
    return reply.type == sftp::Status && reply.status == sftp::Ok;
}

void SftpClient::Disconnect()
{
    {
        std::lock_guard state(m_stateMutex);
        if (m_busy && m_busyThread == std::this_thread::get_id()) {
            m_abort = true; // the operation this call comes from fails at its next step
            m_waker->Wake();
            return;
        }
    }
    std::unique_lock<std::timed_mutex> lock(m_operation, std::defer_lock);
    bool interrupted = false;
    while (!lock.try_lock_for(std::chrono::milliseconds(20))) {
        std::lock_guard state(m_stateMutex);
        if (m_busy) {
            interrupted = true;
            m_abort = true;
            m_waker->Wake(); // a connect or name lookup in progress
            if (m_socket >= 0)
                ShutdownSocket(m_socket); // every libssh wait on it returns at once
        }
    }
    CloseLocked(!interrupted);
    std::lock_guard state(m_stateMutex);
    m_abort = false;
    m_waker->Drain();
}

} // namespace velmora
