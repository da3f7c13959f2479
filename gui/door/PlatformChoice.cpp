/*
 * Picks a Qt platform from the environment and arguments, and exports it through QT_QPA_PLATFORM,
 * which Qt reads when the application object is constructed.
 */
#include "gui/door/PlatformChoice.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

namespace velmora {

std::string DoorPlatform(const PlatformSetting& setting)
{
    if (!setting.qtPlatform.empty() || setting.platformArgument)
        return {};
    // Tested before Wayland: with DISPLAY ":0" and WAYLAND_DISPLAY "wayland-0" both set, the
    // result is "xcb".
    if (!setting.display.empty())
        return "xcb";
    // Without X11 Qt would try it first and give up: a Wayland session still gets its door.
    if (!setting.waylandDisplay.empty())
        return "wayland";
    return {};
}

void ChooseDoorPlatform(int argc, char** argv)
{
    PlatformSetting setting;
    setting.qtPlatform = qgetenv("QT_QPA_PLATFORM").toStdString();
    setting.display = qgetenv("DISPLAY").toStdString();
    setting.waylandDisplay = qgetenv("WAYLAND_DISPLAY").toStdString();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            setting.platformArgument = true;
    const std::string platform = DoorPlatform(setting);
    // An empty choice leaves the variable untouched, so a user's own value survives.
    if (!platform.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
}

} // namespace velmora
