/*
 * Drives the strip of window buttons with synthetic mouse events and checks its size, the code
 * reported for a press and release pair, the order in which listeners hear it and when hovering
 * repaints. The recorders append to one log owned by the fixture, so a test with two listeners can
 * read who was called first, and the log outlives a strip that is destroyed during a call.
 */
#include "controls/WinMovCan.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

namespace
{
struct CodeRecorder : public winToolListener
{
    explicit CodeRecorder (std::vector<std::pair<CodeRecorder*, int>>& log) : calls (log) {}
    void winToolClicked (WinMovCan*, int code) override
    {
        // Logged before onClick runs, so the call counts even when the callback destroys the
        // strip.
        calls.push_back ({ this, code });
        if (onClick)
            onClick();
    }

    std::vector<std::pair<CodeRecorder*, int>>& calls;
    std::function<void()> onClick;
};

struct WinMovCanFixture : public ::testing::Test
{
    std::vector<std::pair<CodeRecorder*, int>> calls;
    CodeRecorder listener { calls };
};
} // namespace

TEST_F (WinMovCanFixture, ThreeButtonZonesAreDecidedByPressAndReleaseTogether)
{
    WinMovCan strip (true, true);
    EXPECT_EQ (strip.getWidth(), 54);
    EXPECT_EQ (strip.getHeight(), 30);
    strip.addListener (&listener);
    MouseDriver mouse (strip);

    struct Case { float pressX, releaseX, releaseY; int code; };  // code 0: nothing reported
    // The zones change between x 19 and 20 and between 37 and 38. A press at 19 released at 20
    // ends in another zone and reports nothing. A release at x -1 or y 31 misses the strip, but
    // 54, 30, exactly its width and height, still counts.
    for (const auto& c : { Case { 19, 19, 5, WINMOV_MINIMISE }, Case { 19, 20, 5, 0 },
                           Case { 37, 37, 25, WINMOV_FULLSCREEN }, Case { 38, 38, 5, WINMOV_CLOSE },
                           Case { 5, -1, 5, 0 }, Case { 5, 5, 31, 0 }, Case { 54, 54, 30, WINMOV_CLOSE } })
    {
        calls.clear();
        mouse.down (c.pressX, 5);
        mouse.up (c.releaseX, c.releaseY);
        if (c.code == 0)
            EXPECT_TRUE (calls.empty()) << c.pressX << " to " << c.releaseX << "," << c.releaseY;
        else
            EXPECT_EQ (calls, (std::vector<std::pair<CodeRecorder*, int>> { { &listener, c.code } })) << c.pressX;
    }
}

TEST_F (WinMovCanFixture, CloseStripReportsEveryRelease)
{
    WinMovCan strip (false, false);
    EXPECT_EQ (strip.getWidth(), 17);
    strip.addListener (&listener);
    MouseDriver mouse (strip);

    mouse.down (5, 5);
    // Far outside the 17 pixel strip: here the release position does not matter.
    mouse.up (-40, 90);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].second, WINMOV_CLOSE);
}

TEST_F (WinMovCanFixture, MixedStripsDrawAndReportNothing)
{
    for (bool three : { true, false })
    {
        // The flags disagree in both passes, (true, false) and then (false, true), which gives the
        // wide strip without working buttons.
        WinMovCan strip (three, ! three);
        EXPECT_EQ (strip.getWidth(), 54);
        strip.addListener (&listener);
        MouseDriver mouse (strip);
        mouse.click (5, 5);
        mouse.click (45, 5);
        const auto image = render (strip);
        for (int x = 0; x < 54; x += 3)
            ASSERT_EQ (image.getPixelAt (x, 7).getAlpha(), 0);
    }
    EXPECT_TRUE (calls.empty());
}

TEST_F (WinMovCanFixture, ListenersHearLastAddedFirstOnceEach)
{
    CodeRecorder second (calls);
    WinMovCan strip (true, true);
    strip.addListener (&listener);
    strip.addListener (&second);
    // Adding a listener again neither moves it to the front nor earns it a second call.
    strip.addListener (&listener);
    strip.notifyListeners (WINMOV_CLOSE);
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].first, &second);
    EXPECT_EQ (calls[1].first, &listener);
}

TEST_F (WinMovCanFixture, ListenerMayDeleteTheStrip)
{
    CodeRecorder closer (calls);
    auto strip = std::make_unique<WinMovCan> (false, false);
    strip->addListener (&listener);
    strip->addListener (&closer);
    // The closer was added last, so it is called first and destroys the strip in mid-notification.
    // The strip must then stop notifying, which leaves the other listener uncalled.
    closer.onClick = [&] { strip.reset(); };

    MouseDriver mouse (*strip);
    mouse.down (5, 5);
    // From here on the driver refers to a deleted component and must not be used.
    mouse.up (5, 5);
    EXPECT_EQ (strip, nullptr);
    EXPECT_EQ (calls.size(), 1u);
}

TEST_F (WinMovCanFixture, HoverHighlightsOneButtonAndRepaintsOnlyOnEntering)
{
    WinMovCan strip (true, true);
    auto& repaints = RepaintCounter::attachTo (strip);
    MouseDriver mouse (strip);

    const auto normal = render (strip);
    mouse.move (5, 5);
    mouse.move (10, 5);
    mouse.move (15, 20);
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (strip.isHighlighted (WINMOV_MINIMISE));
    EXPECT_FALSE (strip.isHighlighted (WINMOV_CLOSE));

    const auto hovered = render (strip);
    bool leftChanged = false;
    for (int y = 0; y < 15; ++y)
    {
        for (int x = 0; x < 20; ++x)
            leftChanged |= normal.getPixelAt (x, y) != hovered.getPixelAt (x, y);
        for (int x = 37; x < 54; ++x)
            ASSERT_EQ (normal.getPixelAt (x, y), hovered.getPixelAt (x, y));
    }
    EXPECT_TRUE (leftChanged);

    mouse.move (40, 5);
    EXPECT_EQ (repaints.count, 2);
    mouse.exit (60, 5);
    EXPECT_FALSE (strip.isHighlighted (WINMOV_CLOSE));
}
