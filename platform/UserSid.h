#pragma once

#include <string>
#include <windows.h>

namespace velmora {

// Windows only: the user SID of this process in its text form ("S-1-5-21-…"). Throws Error when
// the system cannot tell.
std::string CurrentUserSid();

// Windows only: security attributes that give this user alone full access (besides the system
// and the administrators) and inherit nothing, for files and folders that may hold credentials
// (what modes 0600 and 0700 are elsewhere).
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity();
    ~OwnerOnlySecurity();
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    // Null when they could not be made: the caller then gets the folder's inherited rights.
    SECURITY_ATTRIBUTES* Attributes() { return m_descriptor != nullptr ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{};
};

} // namespace velmora
