/*
 * Adapts Qt rectangles to the plain ones the placement rules work on, and the resulting corner
 * back to a QPoint.
 */
#include "gui/door/DialogPlacement.h"

#include "app/placement/BesideDoor.h"

namespace velmora {

namespace {

ScreenRect Plain(const QRect& rect)
{
    // QRect::right() is left + width - 1; here left 10 and width 100 give 110, not 109.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

} // namespace

bool CoversDoor(const QRect& frame, const QRect& door, const QRect& screen)
{
    return CoversDoor(Plain(frame), Plain(door), Plain(screen));
}

QPoint BesideDoor(const QSize& frame, const QRect& door, const QRect& screen)
{
    const ScreenPoint corner = BesideDoor(frame.width(), frame.height(), Plain(door), Plain(screen));
    return {corner.x, corner.y};
}

} // namespace velmora
