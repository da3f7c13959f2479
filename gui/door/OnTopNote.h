#pragma once

#include <QString>

class QWidget;

namespace velmora {

// What the door says where the window system lets no client keep itself above the others
// (Wayland); empty where the door stays on top.
QString OnTopNote(const QString& platformName);

// Puts the note into the door's tooltip and shows it once, right away.
void SayOnTopNote(QWidget& door);

} // namespace velmora
