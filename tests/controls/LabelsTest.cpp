/*
 * Checks two text labels and the rename box through their public state, simulated presses and
 * rendered pixels. The label tests set a text and a size first, then compare renderings or count
 * messages and repaints. The rename tests feed the box's own editor directly, so its limits on
 * length and characters are exercised as typing would meet them.
 */
#include "controls/HlvLabel.h"
#include "controls/RenameCnt.h"
#include "controls/SimpleLabel.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

TEST (HlvLabel, SetupGivesWhiteCentredPlainText)
{
    HlvLabel label;
    label.setup ("Title", "Arial", 13.0f);
    EXPECT_EQ (label.getText(), "Title");
    EXPECT_EQ (label.textColour, juce::Colour (0xffffffff));
    EXPECT_EQ (label.justification, juce::Justification::centred);
    EXPECT_EQ (label.fontStyle, juce::Font::plain);
    EXPECT_FALSE (label.isOpaque());

    // One call stores both colours, switches the box mode to outlined and makes the label opaque.
    label.setBackground (juce::Colour (0xff000000), juce::Colour (0xff9f9f9f));
    EXPECT_EQ (label.boxMode, HlvLabel::outlinedBox);
    EXPECT_TRUE (label.isOpaque());
}

TEST (HlvLabel, PressStrictlyInsideAnnounces)
{
    HlvLabel label;
    label.setup ("x", "Arial", 12.0f);
    label.setSize (60, 20);
    ChangeCounter changes (label);
    MouseDriver mouse (label);

    // The edges do not count as inside: x 0, y 0 and x 60, which equals the width, stay silent,
    // while (1, 1) announces.
    mouse.down (0, 5);
    mouse.down (5, 0);
    mouse.down (60, 5);
    EXPECT_EQ (changes.deliver(), 0);
    mouse.down (1, 1, true);
    EXPECT_EQ (changes.deliver(), 1);
}

TEST (HlvLabel, BoxModesDrawFillAndOutline)
{
    HlvLabel label;
    label.setup ("", "Arial", 12.0f);
    label.setSize (40, 20);
    EXPECT_EQ (render (label).getPixelAt (0, 0).getAlpha(), 0);

    label.boxMode = HlvLabel::filledBox;
    label.fillColour = juce::Colour (0xff102030);
    label.outlineColour = juce::Colour (0xffff0000);
    auto image = render (label);
    // In filledBox mode the outline colour is ignored, so the corner shows the fill although the
    // outline is set to red.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff102030));
    EXPECT_EQ (image.getPixelAt (20, 10), juce::Colour (0xff102030));

    label.setBackground (juce::Colour (0xff102030), juce::Colour (0xffff0000));
    image = render (label);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xffff0000));
    // (39, 19) is the last pixel of a 40 by 20 label, so the outline must lie inside the bounds on
    // the far sides too.
    EXPECT_EQ (image.getPixelAt (39, 19), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (20, 10), juce::Colour (0xff102030));
}

TEST (HlvLabel, SettingTheShownTextAgainDoesNotRepaint)
{
    HlvLabel label;
    label.setup ("Same", "Arial", 12.0f);
    label.setSize (60, 20);
    // The counter is attached after the setup and sizing, which keeps their repaints out of the
    // count.
    auto& repaints = RepaintCounter::attachTo (label);

    label.setText ("Same");
    EXPECT_EQ (repaints.count, 0);
    label.setText ("same");  // case counts
    EXPECT_EQ (repaints.count, 1);
}

TEST (SimpleLabel, TextStaysInTheTopTwentyPixels)
{
    SimpleLabel label (16.0f, juce::Colour (0xff202020), juce::Font::bold, juce::Justification::centredLeft);
    EXPECT_EQ (label.getWidth(), 100);
    label.setSize (100, 40);
    const auto plain = render (label);
    label.setText ("WWWWWWWWWWWW");
    const auto withText = render (label);

    bool topChanged = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const bool differs = plain.getPixelAt (x, y) != withText.getPixelAt (x, y);
            if (y >= 20)
            {
                // A fatal check stops at the first wrong pixel instead of reporting up to 2000 of
                // them from the lower half.
                ASSERT_FALSE (differs) << x << "," << y;
            }
            topChanged |= differs;
        }
    EXPECT_TRUE (topChanged);
    EXPECT_EQ (plain.getPixelAt (50, 30), juce::Colour (0xff202020));
}

TEST (RenameCnt, BuildsEditorAndButtonsInPlace)
{
    RenameCnt box (30, 40, "A name longer than sixteen");
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (30, 40, 180, 50));
    // The button ends at 130 + 50 = 180, flush with the box's right edge, and starts 2 pixels
    // below the 24 pixel editor.
    EXPECT_EQ (box.okButton->getBounds(), juce::Rectangle<int> (130, 26, 50, 18));
    EXPECT_EQ (box.okButton->buttonId, HLVBUT_OK_ID);
    EXPECT_EQ (box.cancelButton->getBounds(), juce::Rectangle<int> (0, 26, 50, 18));
    EXPECT_EQ (box.cancelButton->buttonId, HLVBUT_CANCEL_ID);
    EXPECT_EQ (box.editor->getBounds(), juce::Rectangle<int> (0, 0, 180, 24));
    EXPECT_EQ (box.editor->getText(), "A name longer than sixteen");  // shown in full
    EXPECT_FALSE (box.editor->isMultiLine());
}

TEST (RenameCnt, TypingStopsAtSixteenCharactersAndReturnAddsNoLine)
{
    RenameCnt box (0, 0, "");
    box.editor->insertTextAtCaret ("ABCDEFGHIJKLMNOP");
    // The first insert fills the limit of 16, so this seventeenth character is dropped. The limit
    // holds for typing and not for the name given to the constructor.
    box.editor->insertTextAtCaret ("Q");
    EXPECT_EQ (box.editor->getText(), "ABCDEFGHIJKLMNOP");

    box.editor->setText ("Short", false);
    box.editor->moveCaretToEnd();
    box.editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (box.editor->getText(), "Short");
}

TEST (RenameCnt, RefusesCharactersAProgramNameCannotHold)
{
    RenameCnt box (0, 0, "");
    // The two escaped bytes are one accented letter in UTF-8. It is dropped along with the tab and
    // the line break, while the tilde stays.
    box.editor->insertTextAtCaret (juce::String::fromUTF8 ("Caf\xc3\xa9\tBass\n~ok"));
    EXPECT_EQ (box.editor->getText(), "CafBass~ok");
}

TEST (RenameCnt, PaintsItsDarkBox)
{
    RenameCnt box (0, 0, "Name");
    const auto image = render (box);
    // This point lies below the buttons, which end at y 44, so the box's own background shows.
    EXPECT_EQ (image.getPixelAt (90, 47), juce::Colour (0xff221414));
}
