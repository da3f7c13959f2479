/*
 * Finds the executable's folder through the link that Linux keeps in /proc, and takes the
 * program's home from ConfigDir.
 */
#include "platform/ProgramDir.h"

#include "platform/ConfigDir.h"
#include "platform/Error.h"

#include <filesystem>

namespace velmora {

std::string ExecutableDir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw Error("プログラムのフォルダーがわかりません (/proc/self/exe: " + ec.message() + ")");
    std::string dir = exe.parent_path().string();
    // A program directly in the root gives "/", which must not become "//".
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string ProgramDir() { return ConfigDir(); }

} // namespace velmora
