#include "app/upload/ConfigFiles.h"

#include "accounts/AccountStore.h"
#include "app/upload/Settings.h"
#include "platform/ConfigDir.h"
#include "platform/FileSystem.h"

#include <exception>

namespace velmora {

std::vector<std::string> ConfigFilesToWatch()
{
    std::vector<std::string> paths;
    const auto add = [&](const std::string& path) {
        if (!path.empty() && Exists(path))
            paths.push_back(path);
    };
    try {
        add(ConfigDir());
        add(SettingsFilePath());
        // Listing would create a missing account folder: watching only looks.
        const std::string accounts = AccountDir();
        if (!IsFolder(accounts))
            return paths;
        add(accounts);
        for (const std::string& name : ListAccountNames())
            add(AccountFilePath(name));
    } catch (const std::exception&) {
        // Watching is a convenience: what was found is watched, the next change tries again.
    }
    return paths;
}

ConfigFilesState ConfigFilesNow()
{
    ConfigFilesState state;
    for (std::string& path : ConfigFilesToWatch()) {
        std::optional<FileStamp> stamp = StampOf(path);
        state.emplace_back(std::move(path), stamp);
    }
    return state;
}

} // namespace velmora
