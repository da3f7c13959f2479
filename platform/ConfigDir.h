#pragma once

#include <string>

namespace velmora {

// Where Velmora keeps its files (the settings file and the account folder "Server/"), in this
// order of preference:
//   1. $VELMORA_HOME when set (made absolute);
//   2. the executable's folder when it already holds a "Server" folder or a "settings.ini" file,
//      under any letter case: a portable copy keeps its files beside it;
//   3. $XDG_CONFIG_HOME/velmora, or $HOME/.config/velmora when that is unset or not absolute;
//      on Windows %APPDATA%/Velmora.
// Every path ends in "/".

enum class ConfigDirKind { VelmoraHome, Portable, UserConfig };

// What the choice depends on; FromEnvironment() gives the running process's values.
struct ConfigDirPlaces {
    std::string velmoraHome;   // $VELMORA_HOME, empty when unset
    std::string executableDir; // ends in "/"
    std::string xdgConfigHome; // $XDG_CONFIG_HOME, empty when unset
    std::string home;          // $HOME, else the user's home from the password database
    std::string appData;       // %APPDATA% (Windows only)

    static ConfigDirPlaces FromEnvironment();
};

struct ConfigDirChoice {
    std::string path;
    ConfigDirKind kind;
};

// Chooses the folder; looks into the executable's folder but creates nothing.
ConfigDirChoice ChooseConfigDir(const ConfigDirPlaces& places);

// The folder for this process. The per-user folder is created, owner-only (0700), with any missing
// parents when it does not exist yet; when that fails the path is still returned, and the first
// write into it names the folder in its error.
std::string ConfigDir();

// One line for help texts: the folder in use and why it was chosen; creates nothing.
std::string DescribeConfigDir();

// A door picture ("normal.bmp", "open.bmp") to read instead of the built-in one: the first that
// exists of the configuration folder (a user's own picture wins), the installed data folder
// "../share/velmora/" beside the executable, and the executable's folder. Empty when there is
// none. The current folder is never searched: it depends on where the program was started.
std::string FindDoorPicture(const std::string& name);
std::string FindDoorPicture(const std::string& name, const ConfigDirPlaces& places);

} // namespace velmora
