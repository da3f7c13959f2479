/*
 * Guards the connection values, the active account and the copy option with one mutex. Setters go
 * through locked, which holds the mutex for a single assignment; getters return copies, so nothing
 * refers to the state once the lock is gone. connection() and active() each copy a whole struct
 * under one lock, but calling both takes the lock twice.
 */
#include "app/core/UploadState.h"

namespace velmora {

namespace {
// Takes the field by reference, so its value is touched only while the lock is held. std::mutex is
// not recursive: a caller that already holds it must not come in here.
template <typename T, typename V>
void locked(std::mutex& m, T& field, V&& value)
{
    std::lock_guard lock(m);
    field = std::forward<V>(value);
}
} // namespace

ConnectionValues UploadState::connection() const
{
    std::lock_guard lock(m_mutex);
    return m_connection;
}
void UploadState::setHost(const std::string& v) { locked(m_mutex, m_connection.host, v); }
void UploadState::setUser(const std::string& v) { locked(m_mutex, m_connection.user, v); }
void UploadState::setPassword(const std::string& v) { locked(m_mutex, m_connection.password, v); }
void UploadState::setPassive(bool v) { locked(m_mutex, m_connection.passive, v); }
bool UploadState::passive() const
{
    std::lock_guard lock(m_mutex);
    return m_connection.passive;
}

ActiveAccount UploadState::active() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}
void UploadState::setSecure(bool v) { locked(m_mutex, m_active.secure, v); }
void UploadState::setDir(const std::string& v) { locked(m_mutex, m_active.dir, v); }
void UploadState::setUrl(const std::string& v) { locked(m_mutex, m_active.url, v); }
void UploadState::setName(const std::string& v) { locked(m_mutex, m_active.name, v); }
bool UploadState::secure() const
{
    std::lock_guard lock(m_mutex);
    return m_active.secure;
}
std::string UploadState::dir() const
{
    std::lock_guard lock(m_mutex);
    return m_active.dir;
}
std::string UploadState::url() const
{
    std::lock_guard lock(m_mutex);
    return m_active.url;
}
std::string UploadState::name() const
{
    std::lock_guard lock(m_mutex);
    return m_active.name;
}

bool UploadState::copyOption() const
{
    std::lock_guard lock(m_mutex);
    return m_copyOption;
}
void UploadState::setCopyOption(bool v) { locked(m_mutex, m_copyOption, v); }

} // namespace velmora
