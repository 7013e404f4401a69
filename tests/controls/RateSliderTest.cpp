/*
 * Drives the slider with simulated mouse events and checks its value, its change messages and its
 * painted bar. Values run from 0 to 1000 over the bar between x 18 and 182, with an arrow box on
 * either side. A held arrow box steps on timer ticks, so those tests must run the message loop
 * before they look at the value, while drags and direct calls take effect at once.
 */
#include "controls/RateSlider.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

TEST (RateSlider, ArrowBoxesAndBarAreSplitAtEighteenAndOneEightyTwo)
{
    struct Case { float x; int direction; };
    // Each case gets a fresh slider at 500, which leaves room to move either way. Only the sign of
    // the movement is compared, because the number of ticks before release depends on timing.
    for (const auto& c : { Case { 17, -1 }, Case { 18, 0 }, Case { 182, 0 }, Case { 183, 1 } })
    {
        RateSlider slider;
        slider.showValue (500);
        MouseDriver mouse (slider);
        mouse.down (c.x, 9);
        EXPECT_EQ (slider.getValue(), 500);  // an arrow box steps with the first tick, not at once
        // An arrow box's first tick moves the value; the bar's press is given a quarter of a
        // second to show that it moves nothing.
        runMessagesUntil ([&] { return slider.getValue() != 500; }, c.direction != 0 ? 5000 : 250);
        mouse.up (c.x, 9);
        const int moved = slider.getValue() - 500;
        EXPECT_EQ ((moved > 0) - (moved < 0), c.direction) << "press at " << c.x;
    }
}

TEST (RateSlider, HeldPlusBoxStepsToTheMaximumAndKeepsAnnouncing)
{
    RateSlider slider;
    ChangeCounter changes (slider);
    slider.showValue (995);
    MouseDriver mouse (slider);
    mouse.down (190, 9);

    ASSERT_TRUE (runMessagesUntil ([&] { return slider.getValue() >= 1000; }, 5000));
    // Stops the test unless the value is exactly 1000, so a last step that overshoots is caught as
    // well.
    ASSERT_EQ (slider.getValue(), 1000);

    const int atMaximum = changes.deliver();
    EXPECT_TRUE (runMessagesUntil ([&] { return changes.deliver() > atMaximum; }, 5000));  // ticks at the bound still announce
    EXPECT_EQ (slider.getValue(), 1000);

    mouse.up (190, 9);
    // Collects what was still pending at release, so that only announcements made during the
    // following wait can raise the count.
    const int afterRelease = changes.deliver();
    pumpMessages (250);
    EXPECT_EQ (changes.deliver(), afterRelease);
}

TEST (RateSlider, DragSetsTheAbsolutePositionAndClamps)
{
    RateSlider slider;
    MouseDriver mouse (slider);
    // The result depends on where the pointer is, not how far it moved from the press: x 100 gives
    // (100 - 18) / 164 * 1000 = 500. Positions beyond the bar stop at its ends.
    mouse.down (50, 9);
    mouse.drag (100, 9);
    EXPECT_EQ (slider.getValue(), 500);
    mouse.drag (182, 9);
    EXPECT_EQ (slider.getValue(), 1000);
    mouse.drag (-40, 9);
    EXPECT_EQ (slider.getValue(), 0);
    mouse.drag (400, 9);
    EXPECT_EQ (slider.getValue(), 1000);
}

TEST (RateSlider, SetValueClampsAndAlwaysAnnouncesWhileShowValueIsSilent)
{
    RateSlider slider;
    ChangeCounter changes (slider);
    slider.setValue (-5);
    EXPECT_EQ (slider.getValue(), 0);
    // deliver() returns a running total, so setting 0 over 0 still has to raise it from 1 to 2.
    EXPECT_EQ (changes.deliver(), 1);
    slider.setValue (0);
    EXPECT_EQ (changes.deliver(), 2);
    slider.setValue (5000);
    EXPECT_EQ (slider.getValue(), 1000);
    slider.showValue (25);
    EXPECT_EQ (changes.deliver(), 3);
    EXPECT_EQ (slider.getValue(), 25);
}

TEST (RateSlider, WheelChangesNothing)
{
    RateSlider slider;
    slider.showValue (300);
    MouseDriver mouse (slider);
    mouse.wheel (1.0f);
    mouse.wheel (-1.0f);
    EXPECT_EQ (slider.getValue(), 300);
}

TEST (RateSlider, BarIsBlackBeyondTheValue)
{
    RateSlider slider;
    slider.showValue (0);
    auto image = render (slider);
    for (int x = 18; x < 182; x += 8)
        EXPECT_EQ (image.getPixelAt (x, 2), juce::Colours::black) << x;

    slider.showValue (1000);
    image = render (slider);
    for (int x = 18; x < 182; x += 8)
        EXPECT_NE (image.getPixelAt (x, 2), juce::Colours::black) << x;

    slider.showValue (500);
    image = render (slider);
    // At 500 the filled part ends at 18 + 82 = 100, so the samples lie ten pixels to each side of
    // that edge.
    EXPECT_NE (image.getPixelAt (90, 2), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (110, 2), juce::Colours::black);
}
