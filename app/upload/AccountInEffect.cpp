/*
 * Holds the selected account behind one mutex: SetAccount keeps it for a whole replacement, the
 * getters while they copy values out. ActivateAccount reads and checks an account file before
 * calling SetAccount. UploadJob::Run connects from one snapshot, then asks again for the passive
 * flag, copy option and address prefix as it goes through the files, so these follow a switch made
 * during an upload.
 */
#include "app/upload/AccountInEffect.h"

#include "accounts/AccountStore.h"

namespace velmora {

void AccountInEffect::SetAccount(const ServerAccount& account, const LoginBytes& login)
{
    std::lock_guard lock(m_mutex);
    m_connection.host = account.host;
    // Wiped first: the assignment may reuse the buffer (leaving the old tail beyond the new
    // length) or free it (leaving the old value in freed memory).
    SecureWipeCapacity(m_connection.user);
    m_connection.user = login.user;
    SecureWipeCapacity(m_connection.password);
    m_connection.password = login.password;
    m_connection.passive = account.passive;
    m_active.secure = account.secure;
    m_active.dir = account.dir;
    m_active.url = account.url;
    m_active.name = account.name;
    m_active.trust = TlsTrust{account.tlsName, account.tlsPin};
    m_active.ssh = account.ssh;
    m_active.keyFile = account.keyFile;
    m_active.hostKey = account.hostKey;
    m_active.safeReplace = account.safeReplace;
    m_active.namePattern = account.namePattern;
    m_active.encodeAddress = account.encodeAddress;
}

// Both parts are copied under a single lock. Calling connection() and then active() would release
// the mutex in between, and a SetAccount there would pair one account's login with another's
// directory.
AccountSnapshot AccountInEffect::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return AccountSnapshot{m_connection, m_active};
}

ConnectionValues AccountInEffect::connection() const
{
    std::lock_guard lock(m_mutex);
    return m_connection;
}

ActiveAccount AccountInEffect::active() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

bool AccountInEffect::passive() const
{
    std::lock_guard lock(m_mutex);
    return m_connection.passive;
}

std::string AccountInEffect::url() const
{
    std::lock_guard lock(m_mutex);
    return m_active.url;
}

std::string AccountInEffect::name() const
{
    std::lock_guard lock(m_mutex);
    return m_active.name;
}

bool AccountInEffect::copyOption() const
{
    std::lock_guard lock(m_mutex);
    return m_copyOption;
}

// SetAccount leaves this value alone, so the choice outlasts a change of account.
void AccountInEffect::setCopyOption(bool v)
{
    std::lock_guard lock(m_mutex);
    m_copyOption = v;
}

} // namespace velmora
