#include "win32/door/DoorStart.h"

#include "app/handoff/DoorHandOff.h"
#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "platform/UserSid.h"
#include "platform/WideText.h"

#include <windows.h>

namespace velmora::win32 {
namespace {

// How long a door that claimed the folder may take to listen, and how often it is asked.
constexpr int kStartingTries = 100;
constexpr DWORD kStartingPauseMs = 100;

// True when a door holds the claim for configDir (it may still be starting).
bool Claimed(const std::string& configDir)
{
    HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, Utf8ToWide(DoorClaimName(configDir)).c_str());
    if (mutex == nullptr)
        return false;
    ::CloseHandle(mutex);
    return true;
}

} // namespace

std::string DoorPipeName() { return velmora::DoorPipeName(ConfigDir()); }

std::string DoorClaimName(const std::string& configDir)
{
    // The pipe's own tail ("door-<hash of the folder>.sock") names the folder; a mutex name holds
    // no backslash after its namespace.
    return "Local\\velmora-" + CurrentUserSid() + "-" + DoorSocketPath("", configDir);
}

bool HandToRunningDoor(const std::vector<std::string>& files, std::string& error)
{
    error.clear();
    try {
        const std::string configDir = ConfigDir();
        const std::string name = velmora::DoorPipeName(configDir);
        for (int attempt = 1;; ++attempt) {
            const HandOffResult result = SendToDoor(name, files);
            if (result.outcome == HandOffOutcome::Delivered)
                return true;
            if (result.outcome == HandOffOutcome::Failed) {
                error = result.errorText;
                return false;
            }
            if (attempt >= kStartingTries || !Claimed(configDir))
                return false;
            ::Sleep(kStartingPauseMs);
        }
    } catch (const Error& e) {
        error = e.what();
        return false;
    }
}

DoorClaim::~DoorClaim()
{
    if (m_mutex != nullptr)
        ::CloseHandle(m_mutex);
}

bool DoorClaim::Claim()
{
    if (m_mutex != nullptr)
        return true;
    const std::wstring name = Utf8ToWide(DoorClaimName(ConfigDir()));
    // Only this user may open it; an object of that name made by another user means no claim.
    OwnerOnlySecurity security;
    HANDLE mutex = ::CreateMutexW(security.Attributes(), FALSE, name.c_str());
    if (mutex == nullptr)
        return false;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return false;
    }
    m_mutex = mutex;
    return true;
}

} // namespace velmora::win32
