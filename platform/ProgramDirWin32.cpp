/*
 * Finds the executable's folder from its module path, rewritten with "/", and takes the program's
 * home from ConfigDir.
 */
#include "platform/ProgramDir.h"

#include "platform/ConfigDir.h"
#include "platform/Error.h"
#include "platform/WideText.h"

#include <algorithm>
#include <windows.h>

namespace velmora {

std::string ExecutableDir()
{
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            throw Error("プログラムのフォルダーがわかりません: " + SystemErrorText(::GetLastError()));
        // A path that does not fit is cut off and n equals the buffer size, so the buffer doubles,
        // from 260 to 520, and the call is repeated.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Paths inside the program use "/", which every Windows file API takes as well.
    std::string dir = WideToUtf8(path);
    std::replace(dir.begin(), dir.end(), '\\', '/');
    // Drops the file name and keeps the slash before it.
    dir.erase(dir.find_last_of('/') + 1);
    return dir;
}

std::string ProgramDir() { return ConfigDir(); }

} // namespace velmora
