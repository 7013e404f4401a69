/*
 * Checks how CaptionText fits a text into a box, first on its own and then through the controls
 * that draw with it. The first test derives its box widths from the measured width of the text, so
 * it does not rest on exact font metrics. The other two render a captioned control and a twin with
 * an empty caption, lay the arranged glyphs over the twin and compare the pictures pixel by pixel.
 * That only works while the font, box and justification given to arrange are those the control
 * draws with.
 */
#include "controls/CaptionText.h"
#include "controls/HlvCont.h"
#include "controls/HlvLabel.h"
#include "controls/HlvResor.h"
#include "tests/controls/PictureTestSupport.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

namespace
{
// Has to agree with the typeface and height the label test passes to HlvLabel::setup, or the
// expected glyphs would be laid out differently from the drawn ones.
const juce::Font captionFont ("Arial", 12.0f, juce::Font::plain);

float naturalWidth (const juce::String& text)
{
    return captionFont.getStringWidthFloat (text);
}

// Rebuilds the string from the characters of the placed glyphs, so a shortened caption reads as
// its remaining letters followed by three full stops.
juce::String drawnText (juce::GlyphArrangement glyphs)
{
    juce::String text;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        text += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return text;
}

// The caption's pixels: the control drawn with its caption, against the same control drawn with
// an empty one and the caption's glyphs laid over it exactly as CaptionText arranges them.
juce::Image withGlyphsOver (juce::Image image, const juce::GlyphArrangement& glyphs)
{
    // Copies of a juce::Image share their pixels, so the glyphs also land in the picture the
    // caller passed in. Pass a fresh render that is not needed bare afterwards.
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    glyphs.draw (g);
    return image;
}
} // namespace

// A text that fits is left alone; one a little too wide is squeezed whole into the box; one too
// wide even at the least squeeze is squeezed that far and ends with an ellipsis.
TEST (CaptionText, SqueezesToTheMinimumThenEndsWithAnEllipsis)
{
    const juce::String text ("Voice Volume");
    const int natural = (int) std::ceil (naturalWidth (text));
    struct Case { int boxWidth; bool whole; };
    // With a natural width of 100 the boxes would be 104, 85 and 50 wide: room to spare, a squeeze
    // to about 0.85, and one that would have to go below the minimum scale.
    for (const auto& c : { Case { natural + 4, true },
                           Case { (int) ((float) natural * 0.85f), true },
                           Case { (int) ((float) natural * 0.5f), false } })
    {
        SCOPED_TRACE (c.boxWidth);
        const juce::Rectangle<int> box (10, 0, c.boxWidth, 20);
        const auto glyphs = CaptionText::arrange (captionFont, text, box, juce::Justification::centred);
        // The -1 takes in all glyphs from index 0, and false leaves white space out of the bounds.
        const auto bounds = glyphs.getBoundingBox (0, -1, false);
        EXPECT_LE (bounds.getRight(), (float) box.getRight() + 0.5f);
        EXPECT_GE (bounds.getX(), (float) box.getX() - 0.5f);
        EXPECT_EQ (CaptionText::fits (captionFont, text, box, juce::Justification::centred), c.whole);
        if (c.whole)
            EXPECT_EQ (drawnText (glyphs), text);
        else
            EXPECT_TRUE (drawnText (glyphs).endsWith ("...")) << drawnText (glyphs);
    }
    // Two pixels narrower than the text at its minimum scale, so fits has to refuse close to its
    // limit and not just far below it.
    EXPECT_FALSE (CaptionText::fits (captionFont, text, { 0, 0, (int) ((float) natural * CaptionText::minimumHorizontalScale) - 2, 20 },
                                     juce::Justification::centred));
}

// Controls draw their captions through CaptionText: the pixels are those of its arrangement.
TEST (CaptionText, ControlsDrawTheFittedGlyphs)
{
    RecordingCable cable;
    HlvResor pictures;
    pictures.loadKnobStrip();
    struct Case { int kind, width, height; const char* caption; };
    for (const auto& c : { Case { HLVCONT_KNOB, 65, 65, "Voice Volume" }, Case { HLVCONT_KNOB, 65, 65, "Quad Velocity" },
                           Case { HLVCONT_MENU, 120, 32, "Destination" }, Case { HLVCONT_TOGGLE, 130, 20, "Key Assign Mode" },
                           Case { HLVCONT_BUTTON, 65, 32, "Repeat" } })
    {
        SCOPED_TRACE (c.caption);
        // Both get the same id, place, size, range and kind, which leaves the caption as the only
        // possible difference between the two pictures.
        HlvCont captioned (cable, pictures), bare (cable, pictures);
        captioned.setup (10, c.caption, 0, 16, c.width, c.height, 0, 127, c.kind, 0);
        bare.setup (10, "", 0, 16, c.width, c.height, 0, 127, c.kind, 0);
        const auto glyphs = CaptionText::arrange (captioned.captionFont(), c.caption, captioned.captionBox(),
                                                  captioned.captionJustification());
        EXPECT_TRUE (CaptionText::fits (captioned.captionFont(), c.caption, captioned.captionBox(), captioned.captionJustification()));
        EXPECT_LE (captioned.captionBox().getRight(), captioned.getWidth()) << "the box keeps to the control";

        const auto drawn = render (captioned);
        const auto expected = withGlyphsOver (render (bare), glyphs);
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                ASSERT_EQ (drawn.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
    }
}

TEST (CaptionText, LabelsShowTheirWholeText)
{
    HlvLabel label;
    label.setup ("Env. Amount", "Arial", 12.0f);
    label.setSize (60, 16);
    EXPECT_TRUE (CaptionText::fits (captionFont, label.getText(), label.getLocalBounds(), juce::Justification::centred));
    const auto glyphs = CaptionText::arrange (captionFont, label.getText(), label.getLocalBounds(), juce::Justification::centred);

    HlvLabel bare;
    bare.setup ("", "Arial", 12.0f);
    bare.setSize (60, 16);
    const auto drawn = render (label);
    const auto expected = withGlyphsOver (render (bare), glyphs);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (drawn.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
}
