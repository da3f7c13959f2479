#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace velmora {

// Where a window of `size` goes so that it does not cover the door: right of it when there is room
// on the door's screen, else left of it, top edges level; always inside `screen` (the available
// area of the door's screen).
QPoint PlaceBeside(const QRect& door, const QSize& size, const QRect& screen);

} // namespace velmora
