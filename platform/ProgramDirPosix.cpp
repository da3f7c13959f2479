#include "platform/ProgramDir.h"

#include "platform/Error.h"

#include <cstdlib>
#include <filesystem>

namespace velmora {

std::string ProgramDir()
{
    std::string dir;
    if (const char* home = std::getenv("VELMORA_HOME"); home != nullptr && *home != '\0') {
        // Made absolute now, so the folder stays the same whatever the process does later.
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(home, ec);
        dir = ec ? std::string(home) : absolute.string();
    } else {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            throw Error("プログラムのフォルダーがわかりません (/proc/self/exe: " + ec.message() + ")");
        dir = exe.parent_path().string();
    }
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace velmora
