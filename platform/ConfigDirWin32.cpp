#include "platform/ConfigDir.h"
#include "platform/ConfigDirShared.h"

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
// The variable in UTF-8: the narrow getenv would give it in the ANSI code page.
std::string Environment(const wchar_t* name)
{
    const wchar_t* value = ::_wgetenv(name);
    return value != nullptr ? WideToUtf8(value) : "";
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

} // namespace velmora
