#pragma once

#include <string>

namespace velmora {

// What decides which Qt platform the door runs on; an unset variable is an empty text.
struct PlatformSetting {
    std::string qtPlatform;        // QT_QPA_PLATFORM
    std::string display;           // DISPLAY
    std::string waylandDisplay;    // WAYLAND_DISPLAY
    bool platformArgument = false; // "-platform" among the command-line arguments
};

// The Qt platform the door asks for, or empty to leave the choice to Qt. A Wayland client cannot
// place itself, stay on top or move itself, so X11 (also XWayland) wins wherever there is a
// display; a platform the user chose (variable or argument) is always kept.
std::string DoorPlatform(const PlatformSetting& setting);

// Reads the setting from the environment and argv and asks for DoorPlatform's choice. Call
// before the application object exists.
void ChooseDoorPlatform(int argc, char** argv);

} // namespace velmora
