#include "app/upload/Transports.h"

#include "app/upload/AccountInEffect.h"
#include "net/ftp/FtpClient.h"
#include "net/ssh/SftpClient.h"
#include "platform/TextEncoding.h"

namespace velmora {

Transports::Transports() : m_ftp(std::make_unique<FtpClient>()), m_sftp(std::make_unique<SftpClient>()) {}

Transports::~Transports() = default;

Transport& Transports::For(const AccountSnapshot& account)
{
    const ConnectionValues& login = account.connection;
    if (account.active.ssh) {
        m_plainFtp = false;
        // The account file holds the login in Shift-JIS; SSH speaks UTF-8.
        std::string user = AnsiToUtf8(login.user);
        std::string password = AnsiToUtf8(login.password);
        m_sftp->SetHost(login.host);
        m_sftp->SetUser(user);
        m_sftp->SetPassword(password);
        SecureWipeCapacity(user);
        SecureWipeCapacity(password);
        m_sftp->SetKeyFile(account.active.keyFile);
        m_sftp->SetHostKey(account.active.hostKey);
        m_sftp->SetSafeReplace(account.active.safeReplace);
        return *m_sftp;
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
    return !m_pauseEnds.wait_for(lock, wait, [this] { return m_stopped; });
}

void Transports::Disconnect()
{
    {
        std::lock_guard lock(m_pauseMutex);
        m_stopped = true;
    }
    m_pauseEnds.notify_all();
    m_ftp->Disconnect();
    m_sftp->Disconnect();
}

bool Transports::Connected() const { return m_ftp->Connected() || m_sftp->Connected(); }

} // namespace velmora
