/*
 * Decides whether a dialog's frame collides with the door window and finds a place beside it. It
 * is plain integer arithmetic on rectangles whose right and bottom edges are exclusive, so frames
 * that merely touch do not intersect.
 */
#include "app/placement/BesideDoor.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr int kGap = 8;

// The start of a span of `length` placed at `wanted`, moved the least to lie in [low, high).
int Within(int wanted, int length, int low, int high) { return std::max(low, std::min(wanted, high - length)); }

// The last four comparisons make an empty rectangle intersect nothing, even when it lies inside
// the other one.
bool Intersects(const ScreenRect& a, const ScreenRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom && a.left < a.right &&
           a.top < a.bottom && b.left < b.right && b.top < b.bottom;
}

bool Contains(const ScreenRect& outer, const ScreenRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

bool CoversDoor(const ScreenRect& frame, const ScreenRect& door, const ScreenRect& screen)
{
    // The centre as its last pixel column and row count it.
    const int centreX = (frame.left + frame.right - 1) / 2;
    // A frame from 0 to 100 covers pixels 0 to 99, so its centre is 99 / 2 = 49.
    const int centreY = (frame.top + frame.bottom - 1) / 2;
    const bool centreOnScreen =
        centreX >= screen.left && centreX < screen.right && centreY >= screen.top && centreY < screen.bottom;
    return Intersects(frame, door) || !centreOnScreen;
}

ScreenPoint BesideDoor(int width, int height, const ScreenRect& door, const ScreenRect& screen)
{
    // On a screen from 0 to 1000, a height of 300 wanted at 900 moves up to 700. A frame taller
    // than the screen starts at the screen's top and runs over the bottom.
    const int alignedTop = Within(door.top, height, screen.top, screen.bottom);
    const int alignedLeft = Within(door.left, width, screen.left, screen.right);
    const ScreenPoint right{door.right + kGap, alignedTop};
    const ScreenPoint candidates[] = {
        right,
        {door.left - kGap - width, alignedTop},
        {alignedLeft, door.bottom + kGap},
        {alignedLeft, door.top - kGap - height},
    };
    for (const ScreenPoint& corner : candidates) {
        const ScreenRect placed{corner.x, corner.y, corner.x + width, corner.y + height};
        if (Contains(screen, placed) && !Intersects(placed, door))
            return corner;
    }
    // This place may overlap the door. With a screen 1000 wide, a door ending at 950 and a width
    // of 900, x goes from 958 back to 100.
    return {Within(right.x, width, screen.left, screen.right), alignedTop};
}

} // namespace velmora
