#include "platform/ConfigDir.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/ProgramDir.h"

#include "platform/WideText.h"
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <algorithm>
#include <shlobj.h>
#include <vector>
#include <windows.h>

namespace velmora {
namespace {

constexpr char kAppFolder[] = "Velmora";

// Paths inside the program use "/", which every Windows file API takes as well.
std::string WithSlash(std::string dir)
{
    std::replace(dir.begin(), dir.end(), '\\', '/');
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// The variable in UTF-8: the narrow getenv would give it in the ANSI code page.
std::string Environment(const wchar_t* name)
{
    const wchar_t* value = ::_wgetenv(name);
    return value != nullptr ? WideToUtf8(value) : "";
}

bool HoldsPortableFiles(const std::string& dir)
{
    if (const auto server = FindEntryNoCase(dir, "Server"); server && IsFolder(dir + *server))
        return true;
    if (const auto settings = FindEntryNoCase(dir, "settings.ini"); settings && IsPlainFile(dir + *settings))
        return true;
    return false;
}

// The entry of folder called name under any letter case, when it is a regular file.
std::string PlainFileIn(const std::string& folder, const std::string& name)
{
    const auto entry = FindEntryNoCase(folder, name);
    if (entry && IsPlainFile(folder + *entry))
        return folder + *entry;
    return "";
}

// The user's roaming application-data folder from the shell, for a process started without
// %APPDATA% in its environment.
std::string RoamingAppData()
{
    wchar_t* path = nullptr;
    std::string found;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
        found = WideToUtf8(path);
    ::CoTaskMemFree(path);
    return found;
}

} // namespace

ConfigDirPlaces ConfigDirPlaces::FromEnvironment()
{
    ConfigDirPlaces places;
    places.velmoraHome = Environment(L"VELMORA_HOME");
    try {
        places.executableDir = ExecutableDir();
    } catch (const Error&) {
        // Unknown: the places beside the executable are left out.
    }
    places.appData = Environment(L"APPDATA");
    if (places.appData.empty())
        places.appData = RoamingAppData();
    return places;
}

ConfigDirChoice ChooseConfigDir(const ConfigDirPlaces& places)
{
    if (!places.velmoraHome.empty()) {
        // Made absolute now, so the folder stays the same whatever the process does later.
        std::error_code ec;
        const std::filesystem::path absolute =
            std::filesystem::absolute(std::filesystem::path(Utf8ToWide(places.velmoraHome)), ec);
        return {WithSlash(ec ? places.velmoraHome : WideToUtf8(absolute.wstring())), ConfigDirKind::VelmoraHome};
    }
    if (!places.executableDir.empty() && HoldsPortableFiles(WithSlash(places.executableDir)))
        return {WithSlash(places.executableDir), ConfigDirKind::Portable};
    return {WithSlash(places.appData) + kAppFolder + "/", ConfigDirKind::UserConfig};
}

std::string FindDoorPicture(const std::string& name, const ConfigDirPlaces& places)
{
    std::vector<std::string> folders = {ChooseConfigDir(places).path};
    if (!places.executableDir.empty()) {
        const std::string exeDir = WithSlash(places.executableDir);
        const std::filesystem::path shared = std::filesystem::path(Utf8ToWide(exeDir + "../share/velmora"));
        folders.push_back(WithSlash(WideToUtf8(shared.lexically_normal().wstring())));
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
