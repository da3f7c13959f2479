/*
 * Reads the process's surroundings into a ConfigDirPlaces, then picks the configuration folder
 * from such a value without consulting the environment variables again. An empty velmoraHome or
 * executableDir means unknown and passes the choice on to the next place. The appData field is
 * left empty and plays no part here.
 */
#include "platform/ConfigDir.h"
#include "platform/ConfigDirShared.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/ProgramDir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {
namespace {

constexpr char kAppFolder[] = "velmora";

std::string Environment(const char* name)
{
    // A variable that is unset and one set to nothing both come back empty, so later tests treat
    // them alike.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string HomeFromPasswordDatabase()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with found still null means the user has no entry. The strings of entry lie in
    // buffer, so pw_dir is copied out before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return "";
    return found->pw_dir;
}

} // namespace

ConfigDirPlaces ConfigDirPlaces::FromEnvironment()
{
    ConfigDirPlaces places;
    places.velmoraHome = Environment("VELMORA_HOME");
    try {
        places.executableDir = ExecutableDir();
    } catch (const Error&) {
        // Unknown (no /proc): the places beside the executable are left out.
    }
    places.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    places.home = Environment("HOME");
    if (places.home.empty())
        places.home = HomeFromPasswordDatabase();
    return places;
}

ConfigDirChoice ChooseConfigDir(const ConfigDirPlaces& places)
{
    if (!places.velmoraHome.empty()) {
        // Made absolute now, so the folder stays the same whatever the process does later.
        std::error_code ec;
        // A relative "cfg" with the current folder "/srv" gives "/srv/cfg/"; on an error the value
        // is used as given.
        const std::filesystem::path absolute = std::filesystem::absolute(places.velmoraHome, ec);
        return {WithSlash(ec ? places.velmoraHome : absolute.string()), ConfigDirKind::VelmoraHome};
    }
    if (!places.executableDir.empty() && HoldsPortableFiles(WithSlash(places.executableDir)))
        return {WithSlash(places.executableDir), ConfigDirKind::Portable};
    // A relative $XDG_CONFIG_HOME is invalid and ignored, as the base-directory convention asks.
    std::string base = places.xdgConfigHome;
    // With home "/home/user" and no usable XDG value the result is "/home/user/.config/velmora/".
    if (base.empty() || base.front() != '/')
        base = WithSlash(places.home) + ".config";
    return {WithSlash(base) + kAppFolder + "/", ConfigDirKind::UserConfig};
}

} // namespace velmora
