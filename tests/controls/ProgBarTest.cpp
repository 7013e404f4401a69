/*
 * Checks the progress box from outside: where it places its parts for a given area, how a progress
 * value becomes fill width and text, and how it ends by cancel or close. Its child widgets are
 * reached directly, so exact pixel positions are part of what is fixed here. No window is opened;
 * clicks go through a mouse driver and painting goes into an image.
 */
#include "controls/ProgBar.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

TEST (ProgBar, CentresItsBoxInTheGivenArea)
{
    ProgBar box (1200, 700);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 1200, 700));
    EXPECT_EQ (box.track->getBounds(), juce::Rectangle<int> (400, 330, 384, 24));
    EXPECT_EQ (box.fill->getBounds(), juce::Rectangle<int> (400, 330, 0, 24));
    EXPECT_EQ (box.label->getBounds(), juce::Rectangle<int> (400, 370, 88, 24));
    EXPECT_EQ (box.cancelButton->getBounds(), juce::Rectangle<int> (719, 370, 60, 24));
    EXPECT_EQ (box.cancelButton->buttonId, 999);
    EXPECT_EQ (box.cancelButton->caption, "CANCEL");

    // Both widths fit x = (width - 400) / 2 in integer division: 800 / 2 is 400, and -1 / 2 is 0
    // rather than a negative position.
    ProgBar narrow (399, 300);
    EXPECT_EQ (narrow.track->getX(), 0);
}

TEST (ProgBar, ProgressFillsAndNamesTheProgram)
{
    ProgBar box (1200, 700);
    box.setProgress (98, "U2:99");
    // 382 matches 3.9 pixels a step, 98 * 3.9 cut to a whole number. At that rate 100 would give
    // 390, wider than the 384-pixel track, so the fill has to be stopped at the track's end.
    EXPECT_EQ (box.fill->getWidth(), 382);
    EXPECT_EQ (box.label->getText(), "U2:99");
    EXPECT_EQ (box.getText(), "U2:99");

    box.setProgress (-5, "U1:1");
    EXPECT_EQ (box.getValue(), 0);
    EXPECT_EQ (box.fill->getWidth(), 0);
}

TEST (ProgBar, FillNeverRunsPastTheTrack)
{
    ProgBar box (1200, 700);
    box.setProgress (150, "");
    EXPECT_EQ (box.getValue(), 100);
    EXPECT_EQ (box.fill->getRight(), box.track->getRight());
}

TEST (ProgBar, CancelClickMayDeleteTheBox)
{
    struct Owner : public hlvbutChangeListener
    {
        void hlvButClicked (HlvBut* button) override
        {
            // Destroys the box, and the button with it, while the button is still reporting its
            // click. Nothing may use the button, or the mouse driver built on it, after that.
            if (button->buttonId == ProgBar::cancelButtonId)
                box.reset();
        }
        std::unique_ptr<ProgBar> box = std::make_unique<ProgBar> (800, 600);
    } owner;

    owner.box->cancelButton->addListener (&owner);
    MouseDriver mouse (*owner.box->cancelButton);
    mouse.down (10, 10);
    mouse.up (10, 10);
    EXPECT_EQ (owner.box, nullptr);
}

TEST (ProgBar, DarkensThePanelAroundItsBox)
{
    ProgBar box (600, 300);
    box.setProgress (50, "U1:51");
    const auto image = render (box);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0xaa);
    EXPECT_EQ (image.getPixelAt (5, 5).getBrightness(), 0.0f);
    // Filled part of the bar, then the bare track.
    EXPECT_NE (image.getPixelAt (box.track->getX() + 50, box.track->getY() + 12),
               image.getPixelAt (box.track->getX() + 300, box.track->getY() + 12));
}

TEST (ProgBar, CloseHidesTheBoxAndEndsItsModalState)
{
    juce::Component panel;
    panel.setSize (800, 600);
    ProgBar box (800, 600);
    panel.addChildComponent (box);
    box.enterModalState (false);
    // Asserted first, since the checks after close() would pass for a box that had never been
    // shown or modal.
    ASSERT_TRUE (box.isCurrentlyModal());
    ASSERT_TRUE (box.isVisible());

    box.close();
    EXPECT_FALSE (box.isVisible());
    EXPECT_FALSE (box.isCurrentlyModal());
}
