/*
 * Chooses a note from the Qt platform name and, if there is one, shows it at the middle of the
 * door's lower edge.
 */
#include "gui/door/OnTopNote.h"

#include <QGuiApplication>
#include <QToolTip>
#include <QWidget>

namespace velmora {

QString OnTopNote(const QString& platformName)
{
    // The prefix also matches variants such as "wayland-egl".
    if (!platformName.startsWith(QLatin1String("wayland")))
        return {};
    return QStringLiteral("このデスクトップ (Wayland) では、ドアを常に手前に表示できません");
}

void SayOnTopNote(QWidget& door)
{
    const QString note = OnTopNote(QGuiApplication::platformName());
    if (note.isEmpty())
        return;
    door.setToolTip(note);
    QToolTip::showText(door.mapToGlobal(QPoint(door.width() / 2, door.height())), note, &door);
}

} // namespace velmora
