#include "gui/door/BesideDoor.h"

#include <algorithm>

namespace velmora {

namespace {
constexpr int kGap = 8;
}

QPoint PlaceBeside(const QRect& door, const QSize& size, const QRect& screen)
{
    int left = door.right() + 1 + kGap;
    if (left + size.width() > screen.right() + 1)
        left = door.left() - kGap - size.width();
    // A screen too narrow for either side: the window's left edge stays on the screen.
    left = std::max(screen.left(), std::min(left, screen.right() + 1 - size.width()));
    int top = std::min(door.top(), screen.bottom() + 1 - size.height());
    top = std::max(screen.top(), top);
    return {left, top};
}

} // namespace velmora
