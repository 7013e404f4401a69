/*
 * The tests drive a scroll bar with positions 0 to 11 through direct calls and simulated mouse
 * events, then check its position, its change messages and its drawn thumb. At the fixture's width
 * of 400 the bar has a 14-pixel zone at each end and a 372-pixel track between them. Tests may
 * write the position directly to set a starting point.
 */
#include "controls/HorScrollClass.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

namespace
{
struct ScrollFixture : public ::testing::Test
{
    ScrollFixture() { bar.setSize (400, 14); }

    // Declared first because the counter and the mouse driver are both bound to it, so it is built
    // before them and destroyed after them.
    HorScrollClass bar;
    ChangeCounter changes { bar };
    MouseDriver mouse { bar };
};
} // namespace

TEST_F (ScrollFixture, ScrollingClampsAndAnnouncesOnlyChanges)
{
    EXPECT_EQ (bar.position, 0);
    bar.scrollBy (-1);
    EXPECT_EQ (changes.deliver(), 0);

    bar.setPosition (9);
    // 9 + 5 would be 14, which is clamped to 11.
    bar.scrollBy (5);
    EXPECT_EQ (bar.position, 11);
    EXPECT_EQ (changes.deliver(), 1);  // two changes, one delivery
}

TEST_F (ScrollFixture, ClicksStepAtTheEndsAndPageOnTheTrack)
{
    struct Case { int start; float x; int expected; };
    // At position 0 the thumb covers 14 to 74, so 75 is the first place that pages, by 2. At
    // position 6 it starts at 182, so 100 pages back.
    for (const auto& c : { Case { 5, 13, 4 }, Case { 5, 387, 6 }, Case { 0, 200, 2 }, Case { 0, 14, 0 },
                           Case { 0, 74, 0 }, Case { 0, 75, 2 }, Case { 6, 100, 4 } })
    {
        bar.position = c.start;
        mouse.down (c.x, 7);
        EXPECT_EQ (bar.position, c.expected) << "from " << c.start << " at " << c.x;
    }
}

TEST_F (ScrollFixture, DragFollowsThePointerWhereverThePressLanded)
{
    EXPECT_EQ (bar.getThumbX(), 14);
    mouse.down (5, 7);  // end zone: -1 at position 0 changes nothing
    struct Case { float x; int position; };
    // These results fit (x - 44) / 28 rounded down, which keeps the thumb's middle under the
    // pointer: 200 gives 5.57, so 5, and 600 gives 19, limited to 11.
    for (const auto& c : { Case { 72, 1 }, Case { 44, 0 }, Case { 352, 11 }, Case { 600, 11 }, Case { 200, 5 } })
    {
        mouse.drag (c.x, 7);
        EXPECT_EQ (bar.position, c.position) << c.x;
    }

    bar.position = 11;
    EXPECT_EQ (bar.getThumbX(), 322);
}

TEST_F (ScrollFixture, WheelLeavesThePosition)
{
    bar.setPosition (3);
    mouse.wheel (1.0f);
    mouse.wheel (-1.0f);
    EXPECT_EQ (bar.position, 3);
}

TEST_F (ScrollFixture, NarrowBarKeepsItsPositionWhenDragged)
{
    // Below 99 pixels there is no whole step per position: dragging must not divide by it.
    for (int width : { 40, 88, 98 })
    {
        bar.setSize (width, 14);
        bar.position = 3;
        mouse.down ((float) width / 2, 7);
        mouse.drag ((float) width / 2 + 5, 7);
        mouse.drag (0, 7);
        EXPECT_GE (bar.position, 0);
        EXPECT_LE (bar.position, 11);
        EXPECT_EQ (render (bar).getWidth(), width);
    }
}

TEST_F (ScrollFixture, ThumbIsDrawnAtItsFloatingPointPlace)
{
    bar.position = 11;
    const auto track = bar.renderTrack();
    EXPECT_EQ (track.getWidth(), 372);
    // Drawn at 14 + 312 = 326 in the bar (312 in the track), four pixels right of where the
    // mouse places it (322).
    const juce::Colour bareTrack (0xff808080);
    EXPECT_EQ (track.getPixelAt (311, 7), bareTrack);
    EXPECT_NE (track.getPixelAt (313, 7), bareTrack);
    // The thumb is 60 wide, so at the last position it runs from 312 to the track's final column,
    // 371.
    EXPECT_NE (track.getPixelAt (371, 7), bareTrack);
    EXPECT_EQ (track.getPixelAt (200, 7), bareTrack);
}
