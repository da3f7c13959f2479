#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace velmora {

// Where a dialog goes so that the always-on-top door never covers it. Rectangles are window
// frames in screen pixels; screen is the door's screen (its available area).

// True when a dialog framed by `frame` would lie under the door or off the door's screen.
bool CoversDoor(const QRect& frame, const QRect& door, const QRect& screen);

// The top-left corner for a frame of the given size beside the door, a small gap away: right of
// it, else left, else below, else above, whichever first fits on the screen. When none does (a
// dialog larger than the room around the door), right of the door as far as the screen allows.
QPoint BesideDoor(const QSize& frame, const QRect& door, const QRect& screen);

// The frame a window manager draws around a dialog, for as long as it has not told us: a caption
// above and borders on the other sides, rather more than usual so that the door stays clear.
inline constexpr QMargins kAssumedFrame(8, 32, 8, 8);

} // namespace velmora
