#pragma once

#include <QPoint>

namespace velmora {

// A position the window system gave in device pixels, in Qt's logical pixels: the screen keeps
// its origin and distances from it shrink by the device pixel ratio (QT_SCALE_FACTOR and the
// like). At ratio 1 the position is unchanged, so settings written at scale 1 keep their meaning.
QPoint LogicalFromDevice(const QPoint& device, qreal devicePixelRatio, const QPoint& screenOrigin);

} // namespace velmora
