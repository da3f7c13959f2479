#include "gui/door/DialogPlacement.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr int kGap = 8;

// The start of a span of `length` placed at `wanted`, moved the least to lie in [low, high].
int Within(int wanted, int length, int low, int high) { return std::max(low, std::min(wanted, high + 1 - length)); }

} // namespace

bool CoversDoor(const QRect& frame, const QRect& door, const QRect& screen)
{
    return frame.intersects(door) || !screen.contains(frame.center());
}

QPoint BesideDoor(const QSize& frame, const QRect& door, const QRect& screen)
{
    const int alignedTop = Within(door.top(), frame.height(), screen.top(), screen.bottom());
    const int alignedLeft = Within(door.left(), frame.width(), screen.left(), screen.right());
    const QPoint right(door.right() + 1 + kGap, alignedTop);
    const QPoint candidates[] = {
        right,
        {door.left() - kGap - frame.width(), alignedTop},
        {alignedLeft, door.bottom() + 1 + kGap},
        {alignedLeft, door.top() - kGap - frame.height()},
    };
    for (const QPoint& corner : candidates) {
        const QRect placed(corner, frame);
        if (screen.contains(placed) && !placed.intersects(door))
            return corner;
    }
    return {Within(right.x(), frame.width(), screen.left(), screen.right()), alignedTop};
}

} // namespace velmora
