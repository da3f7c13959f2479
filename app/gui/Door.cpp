/*
 * Constructs the Qt application object and returns exit code 0.
 */
#include "app/gui/Door.h"

#include <QApplication>

namespace velmora {

int RunDoor(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}

} // namespace velmora
