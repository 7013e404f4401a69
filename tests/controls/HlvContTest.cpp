/*
 * Tests HlvCont on its own, with a RecordingCable in place of the processor. Mouse and wheel
 * gestures end as recorded requests for a new value, but the control goes on showing the old one
 * until showValue is called, so tests play the processor's echo themselves where a later step
 * depends on it. Each kind has its own active area and stepping rule, and the tests probe the
 * pixels on both sides of those edges. Right clicks, and clicks at small scale, go to the
 * listeners instead of the cable. Menus are answered by a scripted presenter.
 */
#include "controls/HlvCont.h"
#include "controls/HlvResor.h"
#include "tests/common/ScriptedMenuPresenter.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

namespace
{
struct HlvContFixture : public ::testing::Test
{
    HlvContFixture() { pictures.loadKnobStrip(); }

    // Builds a control with fixed id, caption and position, so tests vary just kind, range and
    // size. The control refers to the fixture's cable and pictures and must not outlive them.
    std::unique_ptr<HlvCont> make (int kind, int minimum, int maximum, int w = 65, int h = 65)
    {
        auto control = std::make_unique<HlvCont> (cable, pictures);
        control->setup (276, "BPM", 28, 60, w, h, minimum, maximum, kind, 6);
        return control;
    }

    RecordingCable cable;
    HlvResor pictures;
};

// Notes the order in which listeners are told by adding itself to a list shared between recorders.
// It does so before running onClick, so the call is on record even if that action deletes the
// control.
struct ClickRecorder : public HlvContListener
{
    explicit ClickRecorder (std::vector<ClickRecorder*>& order) : calls (order) {}
    void hlvContClicked (int) override
    {
        calls.push_back (this);
        if (onClick)
            onClick();
    }

    std::vector<ClickRecorder*>& calls;
    std::function<void()> onClick;
};
} // namespace

TEST_F (HlvContFixture, SetupPlacesTopEdgeSixteenAboveAndScalesBaseBounds)
{
    auto knob = make (HLVCONT_KNOB, 30, 250);
    // The y of 60 given to setup becomes a top edge of 44. At scale 1.5 the position becomes 42
    // and 66, and the size of 97.5 is cut to 97.
    EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (28, 44, 65, 65));
    EXPECT_EQ (knob->getShownValue(), 0);

    knob->setScale (1.5f);
    EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (42, 66, 97, 97));
}

TEST_F (HlvContFixture, KnobFrameFollowsShownValue)
{
    struct Case { int minimum, maximum, value, frame; };
    // Frames run from 0 at the minimum to 54 at the maximum. For 140 in 30..250 that is 110 * 54 /
    // 220 = 27, and 64 in 0..127 gives 27.2, cut to 27. Values outside the range are clamped
    // first, so 500 gives 54 and -7 gives 0.
    const Case cases[] = { { 30, 250, 140, 27 }, { 0, 127, 127, 54 }, { 0, 127, 0, 0 },
                           { 0, 127, 64, 27 }, { 0, 127, 500, 54 }, { 30, 250, -7, 0 } };

    for (const auto& c : cases)
    {
        auto knob = make (HLVCONT_KNOB, c.minimum, c.maximum);
        knob->forgetShownValue();
        knob->showValue (c.value, "x");
        EXPECT_EQ (knob->getKnobFrame(), c.frame) << c.minimum << ".." << c.maximum << " at " << c.value;
        EXPECT_EQ (knob->getShownValue(), juce::jlimit (c.minimum, c.maximum, c.value));
    }
}

TEST_F (HlvContFixture, ShowingTheShownValueKeepsItsText)
{
    auto knob = make (HLVCONT_KNOB, 0, 127);
    auto& repaints = RepaintCounter::attachTo (*knob);
    knob->showValue (5, "5");
    // An equal value returns early, without taking the new text or repainting. Together with the
    // clamped repeat below, that leaves two repaints for four calls.
    knob->showValue (5, "five");
    EXPECT_EQ (knob->getValueText(), "5");
    knob->showValue (200, "127");
    knob->showValue (127, "127!");  // the clamped value is already shown
    EXPECT_EQ (knob->getShownValue(), 127);
    EXPECT_EQ (knob->getValueText(), "127");
    EXPECT_EQ (repaints.count, 2);

    // setup leaves 0 shown: only forgetting it lets a 0 set the text.
    auto fresh = make (HLVCONT_KNOB, 0, 127);
    fresh->showValue (0, "0");
    EXPECT_EQ (fresh->getValueText(), "");
    fresh->forgetShownValue();
    fresh->showValue (0, "0");
    EXPECT_EQ (fresh->getValueText(), "0");
}

TEST_F (HlvContFixture, KnobWithoutRangeShowsItsMinimumPicture)
{
    // Minimum and maximum are equal, so the range has no span to scale a frame by. The value still
    // clamps to 5, and drawing has to work too.
    auto knob = make (HLVCONT_KNOB, 5, 5);
    knob->forgetShownValue();
    knob->showValue (9, "5");
    EXPECT_EQ (knob->getShownValue(), 5);
    EXPECT_EQ (knob->getKnobFrame(), 0);
    EXPECT_GT (render (*knob).getWidth(), 0);
}

TEST_F (HlvContFixture, KnobDragStepsOnePixelPerUnitOrFifteenForSmallRanges)
{
    auto knob = make (HLVCONT_KNOB, 0, 127);
    knob->showValue (50, "50");
    MouseDriver mouse (*knob);
    mouse.down (30, 30);
    // Movement to the right and upwards adds up: 50 + 10 + 10 = 70. The gesture stays open during
    // a drag, unlike a menu choice, which ends it at once.
    mouse.drag (40, 20);  // 10 right, 10 up
    ASSERT_EQ (cable.calls.size(), 1u);
    EXPECT_EQ (cable.calls[0].parameterId, 276);
    EXPECT_EQ (cable.calls[0].value, 70);
    EXPECT_FALSE (cable.calls[0].endGestureNow);
    EXPECT_TRUE (cable.calls[0].sendNrpn);
    EXPECT_TRUE (cable.calls[0].postEvent);

    auto small = make (HLVCONT_KNOB, 0, 10);
    MouseDriver smallMouse (*small);
    smallMouse.down (30, 30);
    // The cable is shared with the first knob, so its request has to go before the check for
    // silence.
    cable.calls.clear();
    smallMouse.drag (44, 30);
    EXPECT_TRUE (cable.calls.empty());
    // One more pixel completes the 15 needed for a unit. The 14 before it still count, so distance
    // builds up from the press and not from the last event.
    smallMouse.drag (45, 30);
    EXPECT_EQ (cable.lastValue(), 1);
}

TEST_F (HlvContFixture, KnobDraggedPastItsRangeAsksForTheBoundOnce)
{
    auto knob = make (HLVCONT_KNOB, 0, 127);
    knob->showValue (120, "120");
    MouseDriver mouse (*knob);
    mouse.down (30, 30);
    // 120 + 30 would be 150, so the request is held at 127. Once that value is shown, dragging
    // further asks for the same 127 and nothing is sent.
    mouse.drag (60, 30);
    EXPECT_EQ (cable.lastValue(), 127);

    knob->showValue (127, "127");  // the processor's echo
    cable.calls.clear();
    mouse.drag (70, 30);
    EXPECT_TRUE (cable.calls.empty());
}

TEST_F (HlvContFixture, SliderKindWithSmallRangeStaysUsable)
{
    // A range below 61 would give a zero step; the slider then moves one unit per pixel.
    auto slider = make (HLVCONT_SLIDER, 0, 20, 20, 62);
    slider->forgetShownValue();
    slider->showValue (10, "10");
    EXPECT_EQ (slider->getSliderPosition(), 11);

    MouseDriver mouse (*slider);
    mouse.down (5, 20);
    // The pointer has not moved since the press, yet a value is asked for: the slider takes its
    // value from where the pointer is. Here that is five steps below the maximum, 20 - 5 = 15.
    mouse.drag (5, 20);
    EXPECT_EQ (cable.lastValue(), 15);

    auto wide = make (HLVCONT_SLIDER, 0, 127, 20, 62);
    MouseDriver wideMouse (*wide);
    wideMouse.down (5, 20);
    wideMouse.drag (5, 20);
    // The range of 127 over 61 pixels gives a whole step of 2, so the same pointer position is now
    // worth 10 below the maximum.
    EXPECT_EQ (cable.lastValue(), 127 - 5 * 2);
}

TEST_F (HlvContFixture, ToggleAndClickToggleAskForTheNegation)
{
    auto toggle = make (HLVCONT_TOGGLE, 0, 1, 100, 20);
    MouseDriver mouse (*toggle);
    // On the toggle, column 24 is the last one that reacts. The click toggle further down reacts
    // even in its bottom right corner.
    mouse.click (25, 10);
    EXPECT_TRUE (cable.calls.empty());
    mouse.click (24, 10);
    EXPECT_EQ (cable.lastValue(), 1);

    auto clickToggle = make (HLVCONT_CLICK_TOGGLE, 0, 1, 30, 30);
    clickToggle->showValue (1, "On");
    MouseDriver clickMouse (*clickToggle);
    clickMouse.click (29, 29);
    EXPECT_EQ (cable.lastValue(), 0);
}

TEST_F (HlvContFixture, WheelStepsEveryKindWithinItsRange)
{
    auto toggle = make (HLVCONT_TOGGLE, 0, 1, 100, 20);
    toggle->showValue (1, "On");
    MouseDriver mouse (*toggle);
    mouse.wheel (0.5f);
    EXPECT_TRUE (cable.calls.empty());  // 2 clamps to the shown 1
    // Half a wheel turn is already a whole step, and the sign alone gives its direction.
    mouse.wheel (-0.5f);
    EXPECT_EQ (cable.lastValue(), 0);

    auto menu = make (HLVCONT_MENU, 0, 5, 100, 34);
    menu->setScale (0.5f);  // the wheel has no scale limit
    MouseDriver menuMouse (*menu);
    menuMouse.wheel (1.0f);
    EXPECT_EQ (cable.lastValue(), 1);
}

TEST_F (HlvContFixture, ThreePositionSwitchSelectsAndReturnsToZero)
{
    auto sw = make (HLVCONT_SWITCH3, 0, 2, 64, 20);
    MouseDriver mouse (*sw);

    sw->showValue (2, "");
    // From a position other than 0 a click leads back to 0 first, even on the opposite side: 2
    // does not go straight to 1. Only from 0 do the left and right sides choose 1 and 2.
    mouse.click (10, 5);
    EXPECT_EQ (cable.lastValue(), 0);
    sw->showValue (0, "");
    mouse.click (10, 5);
    EXPECT_EQ (cable.lastValue(), 1);
    sw->showValue (1, "");
    mouse.click (50, 5);
    EXPECT_EQ (cable.lastValue(), 0);
    sw->showValue (0, "");
    mouse.click (36, 5);
    EXPECT_EQ (cable.lastValue(), 2);

    cable.calls.clear();
    // Columns 28 and 35 lie in the dead gap between the two sides; 36, clicked above, is the first
    // column of the right side.
    mouse.click (28, 5);
    mouse.click (35, 5);
    EXPECT_TRUE (cable.calls.empty());
}

TEST_F (HlvContFixture, PushButtonReactsOnlyOnItsLamp)
{
    auto button = make (HLVCONT_BUTTON, 0, 1, 64, 32);
    MouseDriver mouse (*button);
    // The lamp covers columns 23 to 41, so 22 and 42 are its nearest misses on either side.
    for (int x : { 0, 22, 42, 63 })
        mouse.click ((float) x, 5);
    EXPECT_TRUE (cable.calls.empty());

    mouse.click (23, 5);
    mouse.click (41, 5);
    EXPECT_EQ (cable.calls.size(), 2u);
}

TEST_F (HlvContFixture, RightClickOrSmallScaleTellsListenersLastFirstAndEditsNothing)
{
    std::vector<ClickRecorder*> order;
    ClickRecorder first (order), second (order);
    auto toggle = make (HLVCONT_TOGGLE, 0, 1, 100, 20);
    toggle->addListener (&first);
    toggle->addListener (&second);
    // Adding a listener a second time changes nothing: each click is reported once to each of the
    // two, and the order stays as first added.
    toggle->addListener (&first);

    MouseDriver mouse (*toggle);
    mouse.click (5, 5, true);
    ASSERT_EQ (order.size(), 2u);
    EXPECT_EQ (order[0], &second);
    EXPECT_EQ (order[1], &first);

    toggle->setScale (0.5f);
    // Below full size a plain left click is treated like a right click: both listeners hear of it
    // and the toggle keeps its value.
    mouse.click (5, 5);
    EXPECT_EQ (order.size(), 4u);
    EXPECT_TRUE (cable.calls.empty());
}

TEST_F (HlvContFixture, ListenerMayDeleteTheControlItIsToldBy)
{
    std::vector<ClickRecorder*> order;
    ClickRecorder survivor (order), deleter (order);
    auto control = make (HLVCONT_KNOB, 0, 127);
    control->addListener (&survivor);
    control->addListener (&deleter);
    // The deleter was added last and is told first, so the control is gone while its own click is
    // still being handled. It must not touch its members or go on to the survivor after that.
    deleter.onClick = [&] { control.reset(); };

    MouseDriver mouse (*control);
    mouse.down (10, 10, true);

    EXPECT_EQ (control, nullptr);
    ASSERT_EQ (order.size(), 1u);  // the walk stops with the control
    EXPECT_EQ (order[0], &deleter);
}

TEST_F (HlvContFixture, MenuOpensOnlyForPressAndReleaseOnTheBar)
{
    ScriptedMenuPresenter menus;
    auto menu = make (HLVCONT_MENU, 0, 3, 100, 34);
    MouseDriver mouse (*menu);

    mouse.down (50, 10);
    // The press is on the bar but the release at y 20 is below it, so no menu opens.
    mouse.up (50, 20);
    EXPECT_EQ (menus.getNumMenusShown(), 0);

    mouse.click (50, 10);
    ASSERT_TRUE (menus.isMenuOpen());
    EXPECT_EQ (menus.getLastTarget(), menu.get());
    EXPECT_EQ (menus.getItems().size(), 4u);

    menus.answer (3);  // item ids are value + 1
    ASSERT_EQ (cable.calls.size(), 1u);
    EXPECT_EQ (cable.calls[0].value, 2);
    EXPECT_TRUE (cable.calls[0].endGestureNow);
}

TEST_F (HlvContFixture, DismissedMenuOrDeletedControlAsksForNothing)
{
    ScriptedMenuPresenter menus;
    auto menu = make (HLVCONT_MENU, 0, 3, 100, 34);
    MouseDriver mouse (*menu);

    mouse.click (50, 10);
    menus.dismiss();
    EXPECT_TRUE (cable.calls.empty());

    mouse.click (50, 10);
    // The control goes away while its menu is still open. The late answer must find that out and
    // not reach the deleted control.
    menu.reset();
    menus.answer (2);
    EXPECT_TRUE (cable.calls.empty());
}

TEST_F (HlvContFixture, KindsDrawTheirLampsAtEveryScale)
{
    for (float scale : { 0.5f, 1.0f, 2.0f })
    {
        auto toggle = make (HLVCONT_TOGGLE, 0, 1, 100, 20);
        toggle->setScale (scale);
        const auto off = render (*toggle);
        toggle->showValue (1, "");
        const auto on = render (*toggle);

        // The lamp sits at the unscaled offset (4, 4); its centre differs between on and off.
        const int cx = 4 + (int) (10 * scale), cy = 4 + (int) (6 * scale);
        EXPECT_NE (off.getPixelAt (cx, cy), on.getPixelAt (cx, cy)) << scale;
        EXPECT_EQ (off.getPixelAt (cx, cy).getAlpha(), 255) << scale;
        // Right of the lamp, outside the caption's area, nothing is drawn.
        EXPECT_EQ (on.getPixelAt ((int) (30 * scale), (int) (19 * scale)).getAlpha(), 0) << scale;
    }
}

TEST_F (HlvContFixture, UnknownKindsDrawNothing)
{
    // The slider kind answers the mouse but has no picture of its own, so a sample of every fourth
    // pixel in each direction must be fully transparent.
    auto control = make (HLVCONT_SLIDER, 0, 127);
    const auto image = render (*control);
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}
