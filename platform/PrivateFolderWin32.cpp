/*
 * Makes a randomly named folder under the temporary folder and removes it in the destructor.
 * RemoveOnQuit adds a console handler for a process that is ended before the destructor runs; it
 * works from the two global paths, since it gets no object.
 */
#include "platform/PrivateFolder.h"

#include "platform/Error.h"
#include "platform/SecureRandom.h"
#include "platform/UserSid.h"
#include "platform/WideText.h"

#include <filesystem>
#include <windows.h>

namespace velmora {
namespace {

// What the console handler removes; set once, before the handler is installed.
std::wstring g_file;
std::wstring g_folder;

BOOL WINAPI RemoveAndQuit(DWORD)
{
    ::DeleteFileW(g_file.c_str());
    ::RemoveDirectoryW(g_folder.c_str());
    return FALSE; // the next handler (the default one) ends the process as before
}

std::wstring RandomPart()
{
    // Lower case only, since Windows file names normally ignore case and capitals would add no
    // distinct names.
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[12];
    SecureRandomBytes(bytes, sizeof bytes);
    std::wstring text;
    for (const unsigned char b : bytes)
        text += static_cast<wchar_t>(kDigits[b % 36]);
    return text;
}

} // namespace

PrivateFolder::PrivateFolder()
{
    wchar_t base[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    // A result above MAX_PATH is the size needed, and base then holds no usable path.
    if (length == 0 || length > MAX_PATH)
        throw Error("一時フォルダーが見つかりません: " + SystemErrorText(::GetLastError()));
    OwnerOnlySecurity security;
    // A fresh name each try: CreateDirectoryW never opens a folder that is already there.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring folder = std::wstring(base, length) + L"velmora-" + RandomPart();
        if (::CreateDirectoryW(folder.c_str(), security.Attributes())) {
            m_path = WideToUtf8(folder) + "/";
            return;
        }
        const DWORD error = ::GetLastError();
        // Only a name already taken is worth another try; other errors would most likely repeat.
        if (error != ERROR_ALREADY_EXISTS)
            throw Error("一時フォルダー " + WideToUtf8(folder) + " を作れません: " + SystemErrorText(error));
    }
    throw Error("一時フォルダーを作れません: " + WideToUtf8(base));
}

void PrivateFolder::RemoveOnQuit(const std::string& name)
{
    // A second call changes nothing: the first name stays.
    if (m_removeOnQuit)
        return;
    g_file = Utf8ToWide(m_path + name);
    g_folder = Utf8ToWide(m_path);
    ::SetConsoleCtrlHandler(RemoveAndQuit, TRUE);
    m_removeOnQuit = true;
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    // Errors go to ec and are ignored, since a destructor has nobody to report them to.
    std::filesystem::remove_all(std::filesystem::path(Utf8ToWide(m_path)), ec);
    // Taken out only after the removal, so a Ctrl+C during it still reaches the handler.
    if (m_removeOnQuit)
        ::SetConsoleCtrlHandler(RemoveAndQuit, FALSE);
}

} // namespace velmora
