/*
 * Keeps an FTP and an SFTP client and sets up the one an account asks for. An upload calls Arm,
 * then For, then drives the returned Transport, with Pause between tries. Disconnect may come from
 * another thread: it sets the stop flag Pause watches, then hangs up both clients.
 */
#include "app/upload/Transports.h"

#include "app/upload/AccountInEffect.h"
#include "app/upload/SftpLoader.h"
#include "net/ftp/FtpClient.h"
#include "net/ssh/SftpTransport.h"
#include "platform/TextEncoding.h"

namespace velmora {

Transports::Transports() : m_ftp(std::make_unique<FtpClient>()) {}

// Defined here because the header only declares the client classes, and unique_ptr needs the
// complete types to delete them.
Transports::~Transports() = default;

SftpTransport& Transports::sftp()
{
    std::lock_guard lock(m_sftpMutex);
    // When loading throws, m_sftp stays empty and the next call tries again.
    if (!m_sftp)
        m_sftp = LoadSftpTransport();
    return *m_sftp;
}

Transport& Transports::For(const AccountSnapshot& account)
{
    const ConnectionValues& login = account.connection;
    if (account.active.ssh) {
        SftpTransport& sftp = this->sftp();
        m_plainFtp = false;
        // The account file holds the login in Shift-JIS; SSH speaks UTF-8.
        std::string user = AnsiToUtf8(login.user);
        std::string password = AnsiToUtf8(login.password);
        sftp.SetHost(login.host);
        sftp.SetUser(user);
        sftp.SetPassword(password);
        // These converted copies are separate from the snapshot, whose destructor would not wipe
        // them.
        SecureWipeCapacity(user);
        SecureWipeCapacity(password);
        sftp.SetKeyFile(account.active.keyFile);
        sftp.SetHostKey(account.active.hostKey);
        sftp.SetSafeReplace(account.active.safeReplace);
        return sftp;
    }
    const bool secure = account.active.secure;
    m_plainFtp = !secure;
    m_ftp->SetTls(secure ? FtpClient::Tls::Explicit : FtpClient::Tls::Off);
    m_ftp->SetTrust(account.active.trust);
    m_ftp->SetHost(login.host);
    m_ftp->SetUser(login.user);
    m_ftp->SetPassword(login.password);
    m_ftp->SetPort(21);
    m_ftp->SetPassive(secure || login.passive); // TLS data connections are always passive
    m_ftp->SetSafeReplace(account.active.safeReplace);
    return *m_ftp;
}

void Transports::RereadPassive(bool passive)
{
    // A secure account with passive off was given passive mode in For; without this test,
    // rereading its false flag would turn that off.
    if (m_plainFtp)
        m_ftp->SetPassive(passive);
}

void Transports::Arm()
{
    std::lock_guard lock(m_pauseMutex);
    m_stopped = false;
}

bool Transports::Pause(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_pauseMutex);
    // The flag is tested before sleeping, so a Disconnect that came earlier ends the wait at once.
    // A zero wait just reports whether one came.
    return !m_pauseEnds.wait_for(lock, wait, [this] { return m_stopped; });
}

// Once made, the SFTP client lives as long as this object, so it is used outside the lock.
void Transports::Disconnect()
{
    {
        std::lock_guard lock(m_pauseMutex);
        m_stopped = true;
    }
    m_pauseEnds.notify_all();
    m_ftp->Disconnect();
    SftpTransport* sftp;
    {
        std::lock_guard lock(m_sftpMutex);
        // The pointer is copied so that hanging up does not hold the lock. It is null until SFTP
        // is first used, and hanging up does not load the module.
        sftp = m_sftp.get();
    }
    if (sftp)
        sftp->Disconnect();
}

bool Transports::Connected() const
{
    if (m_ftp->Connected())
        return true;
    std::lock_guard lock(m_sftpMutex);
    return m_sftp && m_sftp->Connected();
}

} // namespace velmora
