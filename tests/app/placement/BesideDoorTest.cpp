// A dialog beside the always-on-top door: the first side with room, in the order right, left,
// below, above, a gap away; on the screen even when no side has room; and what counts as covering.
#include "app/placement/BesideDoor.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Places dialogs around a 40 by 40 door on a 1024 by 768 screen and checks both the chosen corner
// and the covering rule. Right and bottom edges are exclusive throughout. The placing test feeds
// its result back into CoversDoor, so the two functions have to agree.
const ScreenRect kScreen{0, 0, 1024, 768};

ScreenRect Door(int x, int y) { return {x, y, x + 40, y + 40}; }

struct Placing {
    const char* label;
    ScreenRect door;
    int width;
    int height;
    ScreenPoint expected;
};

TEST(BesideDoor, FirstSideWithRoom)
{
    // The gap is 8: a door at 492 ends at 532, so the dialog starts at 540. Below and above, the
    // dialog starts at the door's left edge, moved in to fit: 492 becomes 1024 - 600 = 424.
    const Placing cases[] = {
        {"right of it, top aligned", Door(492, 364), 300, 200, {540, 364}},
        {"left when the right has no room", Door(900, 100), 300, 200, {592, 100}},
        {"below when neither side has room", Door(492, 40), 600, 400, {424, 88}},
        {"above when nothing else has room", Door(492, 700), 600, 400, {424, 292}},
        {"top kept on the screen", Door(100, 740), 300, 200, {148, 568}},
    };
    for (const Placing& c : cases) {
        SCOPED_TRACE(c.label);
        const ScreenPoint corner = BesideDoor(c.width, c.height, c.door, kScreen);
        EXPECT_EQ(corner.x, c.expected.x);
        EXPECT_EQ(corner.y, c.expected.y);
        const ScreenRect placed{corner.x, corner.y, corner.x + c.width, corner.y + c.height};
        EXPECT_FALSE(CoversDoor(placed, c.door, kScreen));
    }
}

TEST(BesideDoor, TooLargeStaysOnTheScreen)
{
    // No side has room for 1000 by 700, so overlapping the door is accepted here and only the
    // screen bounds are checked.
    const ScreenPoint corner = BesideDoor(1000, 700, Door(492, 364), kScreen);
    EXPECT_GE(corner.x, 0);
    EXPECT_LE(corner.x + 1000, kScreen.right);
    EXPECT_GE(corner.y, 0);
    EXPECT_LE(corner.y + 700, kScreen.bottom);
}

TEST(BesideDoor, Covering)
{
    const struct {
        const char* label;
        ScreenRect frame;
        // The door spans 492,364 to 532,404. The last frame does not touch it, but its centre x is
        // 1050, past the right edge at 1024, and that counts as covering too.
        bool covers;
    } cases[] = {
        {"over the door", {400, 300, 700, 500}, true},
        {"one pixel over its corner", {531, 403, 631, 503}, true},
        {"edge to edge with it", {532, 364, 832, 564}, false},
        {"centre off the screen", {900, 100, 1200, 300}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CoversDoor(c.frame, Door(492, 364), kScreen), c.covers);
    }
}

} // namespace
} // namespace velmora
