#pragma once

#include <string>

namespace velmora {

// The door's settings file: ProgramDir() + "settings.ini", section "General".
struct Settings {
    int windowLeft = 0;
    int windowTop = 0;
    bool copyUrlAfterUpload = true;
    std::string currentServer;
};

std::string SettingsFilePath();

// Reads "CurrentServer", "CopyURLAfterUpload", "WindowLeft", "WindowTop" in that order; the
// position defaults centre the 40 x 40 door on a primary screen of the given size. A file that is
// refused (not a regular file, too large) throws its Error; with `refused`, the defaults come back
// instead and the message goes there.
Settings ReadSettings(int screenWidth, int screenHeight, std::string* refused = nullptr);

// Writes "WindowLeft", "WindowTop", "CopyURLAfterUpload", "CurrentServer" in that order, in one
// replacement of the file; throws Error("<path> に書き込めません") when the file cannot be written.
void WriteSettings(const Settings& settings);

} // namespace velmora
