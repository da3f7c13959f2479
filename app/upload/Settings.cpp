#include "app/upload/Settings.h"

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

Settings ReadSettings(int screenWidth, int screenHeight, std::string* refused)
{
    const IniFile ini(SettingsFilePath());
    Settings settings;
    try {
        settings.currentServer = ini.ReadString(kSection, "CurrentServer", "");
        settings.copyUrlAfterUpload = ini.ReadBool(kSection, "CopyURLAfterUpload", true);
        settings.windowLeft = ini.ReadInteger(kSection, "WindowLeft", Centred(screenWidth));
        settings.windowTop = ini.ReadInteger(kSection, "WindowTop", Centred(screenHeight));
    } catch (const Error& e) {
        if (!refused)
            throw;
        *refused = e.what();
        settings = Settings{};
        settings.windowLeft = Centred(screenWidth);
        settings.windowTop = Centred(screenHeight);
    }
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
    const std::string left = std::to_string(settings.windowLeft);
    const std::string top = std::to_string(settings.windowTop);
    // One replacement of the file, in the order the keys have always been written.
    ini.WriteStrings(kSection,
                     {{"WindowLeft", left},
                      {"WindowTop", top},
                      {"CopyURLAfterUpload", settings.copyUrlAfterUpload ? "1" : "0"},
                      {"CurrentServer", nameFits ? std::string_view(settings.currentServer) : std::string_view()}});
}

} // namespace velmora
