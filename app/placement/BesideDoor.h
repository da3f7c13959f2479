#pragma once

namespace velmora {

// Where a dialog goes so that the always-on-top door never covers it, in screen pixels on any
// system. Rectangles are window frames; right and bottom lie just outside them; the screen is the
// door's screen (its available area).
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// True when a dialog framed by `frame` would lie under the door or off the door's screen.
bool CoversDoor(const ScreenRect& frame, const ScreenRect& door, const ScreenRect& screen);

// The top-left corner for a frame of the given size beside the door, a small gap away: right of
// it, else left, else below, else above, whichever first fits on the screen. When none does (a
// dialog larger than the room around the door), right of the door as far as the screen allows.
ScreenPoint BesideDoor(int width, int height, const ScreenRect& door, const ScreenRect& screen);

} // namespace velmora
