/*
 * Finds the SFTP module on disk, loads its factory function and makes clients with it. The factory
 * is kept in a static shared by the whole process, so later calls skip the search. The mutex
 * covers the search, the load and the making of the client.
 */
#include "app/upload/SftpLoader.h"

#include "net/ssh/SftpModule.h"
#include "net/ssh/SftpTransport.h"
#include "platform/Error.h"
#include "platform/ProgramDir.h"
#include "platform/SharedModule.h"

#include <filesystem>
#include <mutex>

namespace velmora {

std::string SftpModuleBeside(const std::string& programDir) { return programDir + kSftpModuleFile; }

// The ".." is folded in the text alone, without asking the disk: /opt/v/bin/ gives
// /opt/v/lib/velmora/modules/ and the module's file name.
std::string SftpModuleInstalled(const std::string& programDir)
{
    return std::filesystem::path(programDir + "../lib/velmora/modules/" + kSftpModuleFile).lexically_normal().string();
}

std::unique_ptr<SftpTransport> LoadSftpTransport()
{
    // Loaded once per process; a failure is tried again at the next use (the module may have been
    // installed meanwhile).
    static std::mutex mutex;
    static MakeSftpTransport make = nullptr;
    std::lock_guard lock(mutex);
    if (make == nullptr) {
        const std::string programDir = ExecutableDir();
        std::string path = SftpModuleBeside(programDir);
        // With an error code, exists returns false on a failed lookup instead of throwing, so a
        // folder that cannot be read counts as having no module.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            path = SftpModuleInstalled(programDir);
        if (!std::filesystem::exists(path, ec))
            throw Error("SFTP のモジュールが見つかりません: " + SftpModuleBeside(programDir) + " も " +
                        SftpModuleInstalled(programDir) + " もありません");
        try {
            make = reinterpret_cast<MakeSftpTransport>(LoadModuleFunction(path, kSftpModuleFactory));
        } catch (const Error& e) {
            throw Error(std::string("SFTP のモジュールを読み込めません: ") + e.what());
        }
    }
    return std::unique_ptr<SftpTransport>(make());
}

} // namespace velmora
