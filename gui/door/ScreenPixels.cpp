#include "gui/door/ScreenPixels.h"

#include <QPointF>

namespace velmora {

QPoint LogicalFromDevice(const QPoint& device, qreal devicePixelRatio, const QPoint& screenOrigin)
{
    if (devicePixelRatio <= 0)
        return device;
    // Rounded as Qt rounds when it maps the other way.
    return screenOrigin + (QPointF(device - screenOrigin) / devicePixelRatio).toPoint();
}

} // namespace velmora
