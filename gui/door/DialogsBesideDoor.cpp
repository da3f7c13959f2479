#include "gui/door/DialogsBesideDoor.h"

#include "gui/door/DialogPlacement.h"
#include "gui/door/ScreenPixels.h"
#include "gui/door/X11Window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace velmora {

DialogsBesideDoor::DialogsBesideDoor(QWidget& door, QObject* parent) : QObject(parent), m_door(door) {}

bool DialogsBesideDoor::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own show event comes after the dialog has taken its size and its default
    // place, and before the window system maps it.
    if (event->type() != QEvent::Show || !watched->isWindowType() || !m_door.isVisible())
        return false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == watched && widget != &m_door && widget->windowType() == Qt::Dialog) {
            Place(*widget);
            // Some window managers place a new window by their own rule (under the pointer, say)
            // now and then: a second look once it is on the screen moves it off the door again.
            QTimer::singleShot(250, widget, [this, dialog = QPointer<QWidget>(widget)] {
                if (dialog && dialog->isVisible() && m_door.isVisible())
                    Place(*dialog);
            });
            break;
        }
    }
    return false;
}

void DialogsBesideDoor::Place(QWidget& dialog) const
{
    QWindow* window = dialog.windowHandle();
    // A window-modal dialog would block its transient parent: made transient for the door, a trust
    // question would turn away the drops that wait for its answer. Those stand beside the door
    // on their own.
    if (!window->transientParent() && dialog.windowModality() != Qt::WindowModal)
        window->setTransientParent(m_door.windowHandle());
    const QScreen* screen = m_door.screen();
    if (!screen)
        return;
    // Before it has been shown once, the window manager has not told us its frame yet.
    const QRect client = dialog.geometry();
    QMargins frame(client.left() - dialog.frameGeometry().left(), client.top() - dialog.frameGeometry().top(),
                   dialog.frameGeometry().right() - client.right(), dialog.frameGeometry().bottom() - client.bottom());
    if (frame.isNull())
        frame = kAssumedFrame;
    const QRect door = DoorFrame();
    const QRect area = screen->availableGeometry();
    if (!CoversDoor(client.marginsAdded(frame), door, area))
        return;
    const QPoint corner = BesideDoor(client.marginsAdded(frame).size(), door, area);
    dialog.setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), client.size()));
}

QRect DialogsBesideDoor::DoorFrame() const
{
    // Some window managers leave Qt believing a frameless window sits at (0, 0): ask the server.
    QPoint topLeft = m_door.pos();
    if (const std::optional<QPoint> position = WindowSystemPosition(m_door)) {
        const QScreen* where = m_door.screen();
        topLeft =
            LogicalFromDevice(*position, m_door.devicePixelRatio(), where ? where->geometry().topLeft() : QPoint());
    }
    return QRect(topLeft, m_door.frameGeometry().size());
}

} // namespace velmora
