#include "platform/UserSid.h"

#include "platform/Error.h"
#include "platform/WideText.h"

#include <vector>
// After windows.h, which it needs.
#include <sddl.h>

namespace velmora {

std::string CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        throw Error("このユーザーの SID がわかりません: " + SystemErrorText(::GetLastError()));
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool ok = size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    const DWORD error = ::GetLastError();
    ::CloseHandle(token);
    wchar_t* text = nullptr;
    if (!ok || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        throw Error("このユーザーの SID がわかりません: " + SystemErrorText(ok ? ::GetLastError() : error));
    std::string sid = WideToUtf8(text);
    ::LocalFree(text);
    return sid;
}

OwnerOnlySecurity::OwnerOnlySecurity()
{
    try {
        // Protected (P): nothing inherited from the folder; full access (FA) for this user, and for
        // the system and the administrators, who can take any file anyway (as root can elsewhere).
        const std::wstring sddl =
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + Utf8ToWide(CurrentUserSid()) + L")";
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &m_descriptor,
                                                                    nullptr))
            m_descriptor = nullptr;
    } catch (const Error&) {
        m_descriptor = nullptr;
    }
    m_attributes.nLength = sizeof m_attributes;
    m_attributes.lpSecurityDescriptor = m_descriptor;
    m_attributes.bInheritHandle = FALSE;
}

OwnerOnlySecurity::~OwnerOnlySecurity()
{
    if (m_descriptor != nullptr)
        ::LocalFree(m_descriptor);
}

} // namespace velmora
