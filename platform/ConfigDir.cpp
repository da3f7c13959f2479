#include "platform/ConfigDir.h"

#include "platform/FileSystem.h"

namespace velmora {

// How the user names the variable in the shell of the platform.
#ifdef _WIN32
constexpr char kHomeVariable[] = "%VELMORA_HOME%";
#else
constexpr char kHomeVariable[] = "$VELMORA_HOME";
#endif

std::string ConfigDir()
{
    const ConfigDirChoice choice = ChooseConfigDir(ConfigDirPlaces::FromEnvironment());
    if (choice.kind == ConfigDirKind::UserConfig && !IsFolder(choice.path))
        CreateFolders(choice.path);
    return choice.path;
}

std::string DescribeConfigDir()
{
    const ConfigDirChoice choice = ChooseConfigDir(ConfigDirPlaces::FromEnvironment());
    switch (choice.kind) {
    case ConfigDirKind::VelmoraHome:
        return choice.path + " (" + kHomeVariable + " による)";
    case ConfigDirKind::Portable:
        return choice.path + " (プログラムと同じフォルダー: ポータブル版)";
    case ConfigDirKind::UserConfig:
        break;
    }
    return choice.path;
}

} // namespace velmora
