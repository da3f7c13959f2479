#include "app/core/Settings.h"

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"

namespace velmora {
namespace {

constexpr char kSection[] = "General";

// Half the screen, rounded down, less half the 40-pixel door.
int Centred(int screenSize) { return (screenSize >= 0 ? screenSize / 2 : (screenSize - 1) / 2) - 20; }

} // namespace

std::string SettingsFilePath() { return ProgramDir() + "settings.ini"; }

Settings ReadSettings(int screenWidth, int screenHeight)
{
    const IniFile ini(SettingsFilePath());
    Settings settings;
    settings.currentServer = ini.ReadString(kSection, "CurrentServer", "");
    settings.copyUrlAfterUpload = ini.ReadBool(kSection, "CopyURLAfterUpload", true);
    settings.windowLeft = ini.ReadInteger(kSection, "WindowLeft", Centred(screenWidth));
    settings.windowTop = ini.ReadInteger(kSection, "WindowTop", Centred(screenHeight));
    return settings;
}

void WriteSettings(const Settings& settings)
{
    IniFile ini(SettingsFilePath());
    // An account file name the settings file cannot hold (a character outside Shift-JIS, a line
    // break: possible in file names here) must not keep the door from closing: the next start
    // then activates the first account.
    bool nameFits = true;
    try {
        ini.CheckValue("CurrentServer", settings.currentServer);
    } catch (const Error&) {
        nameFits = false;
    }
    ini.WriteInteger(kSection, "WindowLeft", settings.windowLeft);
    ini.WriteInteger(kSection, "WindowTop", settings.windowTop);
    ini.WriteBool(kSection, "CopyURLAfterUpload", settings.copyUrlAfterUpload);
    ini.WriteString(kSection, "CurrentServer", nameFits ? settings.currentServer : std::string());
}

} // namespace velmora
