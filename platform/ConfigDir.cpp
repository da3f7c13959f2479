/*
 * Turns the choice made by ChooseConfigDir into a usable folder, a line of help text or a search
 * for door pictures. The calls that take no places read the environment afresh each time, so a
 * newly set variable can change the next answer. Paths are joined by plain concatenation, which
 * relies on every folder ending in "/".
 */
#include "platform/ConfigDir.h"
#include "platform/ConfigDirShared.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace velmora {

// How the user names the variable in the shell of the platform.
#ifdef _WIN32
constexpr char kHomeVariable[] = "%VELMORA_HOME%";
#else
constexpr char kHomeVariable[] = "$VELMORA_HOME";
#endif

namespace {

// The entry of folder called name under any letter case, when it is a regular file.
std::string PlainFileIn(const std::string& folder, const std::string& name)
{
    // The spelling found on disk is joined, not the one asked for, so the path also opens where
    // letter case matters.
    const auto entry = FindEntryNoCase(folder, name);
    if (entry && IsPlainFile(folder + *entry))
        return folder + *entry;
    return "";
}

// The folder without its "." and ".." steps; UTF-8 on both systems.
std::string Normal(const std::string& folder)
{
    // Works on the text alone: "/opt/bin/../share/velmora" becomes "/opt/share/velmora" without
    // resolving symbolic links.
    const std::u8string normal =
        std::filesystem::path(std::u8string(folder.begin(), folder.end())).lexically_normal().u8string();
    return std::string(normal.begin(), normal.end());
}

} // namespace

std::string WithSlash(std::string dir)
{
#ifdef _WIN32
    std::replace(dir.begin(), dir.end(), '\\', '/');
#endif
    // An empty dir becomes "/", the root, hence the tests for an empty executableDir before the
    // call.
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

bool HoldsPortableFiles(const std::string& dir)
{
    // dir must already end in "/". A plain file called "Server" does not count, nor does a folder
    // called "settings.ini".
    if (const auto server = FindEntryNoCase(dir, "Server"); server && IsFolder(dir + *server))
        return true;
    if (const auto settings = FindEntryNoCase(dir, "settings.ini"); settings && IsPlainFile(dir + *settings))
        return true;
    return false;
}

std::string ConfigDir()
{
    const ConfigDirChoice choice = ChooseConfigDir(ConfigDirPlaces::FromEnvironment());
    // Only the per-user folder is created; a missing VELMORA_HOME folder is returned as it is.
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

std::string FindDoorPicture(const std::string& name, const ConfigDirPlaces& places)
{
    std::vector<std::string> folders = {ChooseConfigDir(places).path};
    if (!places.executableDir.empty()) {
        const std::string exeDir = WithSlash(places.executableDir);
        folders.push_back(WithSlash(Normal(exeDir + "../share/velmora")));
        folders.push_back(exeDir);
    }
    for (const std::string& folder : folders)
        if (std::string found = PlainFileIn(folder, name); !found.empty())
            return found;
    return "";
}

std::string FindDoorPicture(const std::string& name)
{
    return FindDoorPicture(name, ConfigDirPlaces::FromEnvironment());
}

} // namespace velmora
