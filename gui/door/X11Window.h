#pragma once

#include <QPoint>

#include <optional>

class QWidget;

namespace velmora {

// X11 facts Qt does not cover. Outside X11 (offscreen tests, other platforms) they do nothing.

// Asks the window manager for no taskbar button (_NET_WM_STATE_SKIP_TASKBAR). Call after winId()
// and before show(): the state of an unmapped window is what the window manager picks up.
void SetSkipTaskbar(QWidget& window);

// Where the window's top-left corner really is on the screen, asked of the X server. Some window
// managers leave Qt believing a frameless window sits at (0, 0).
std::optional<QPoint> WindowSystemPosition(const QWidget& window);

// Hands a left-button drag of the window to the window manager (_NET_WM_MOVERESIZE), from where
// the button was pressed (screen coordinates). Qt's own request sometimes sends the position
// relative to the window instead, and the window then jumps by its own offset. False when there
// is no X11 window manager that moves windows, or the left button is no longer down.
bool StartWindowSystemMove(QWidget& window, QPoint pressedAt);

} // namespace velmora
