/*
 * Lays a caption out on one line and tells whether it came out whole. The fit test runs the real
 * layout and inspects its glyphs, so draw and arrange must keep passing the same line count and
 * minimum scale.
 */
#include "controls/CaptionText.h"

namespace CaptionText
{
void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification)
{
    g.drawFittedText (text, box, justification, 1, minimumHorizontalScale);
}

juce::GlyphArrangement arrange (const juce::Font& font, const juce::String& text,
                                juce::Rectangle<int> box, juce::Justification justification)
{
    // The same call Graphics::drawFittedText makes.
    juce::GlyphArrangement glyphs;
    const auto area = box.toFloat();
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification, 1, minimumHorizontalScale);
    return glyphs;
}

bool fits (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification)
{
    auto glyphs = arrange (font, text, box, justification);
    // An ellipsis takes the place of characters, so reading the glyphs back reveals a shortened
    // text.
    juce::String drawn;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        drawn += juce::String::charToString (glyphs.getGlyph (i).getCharacter());

    constexpr float tolerance = 0.5f;  // the squeeze leaves the last glyph up to half a pixel over
    const auto bounds = glyphs.getBoundingBox (0, -1, false);
    // The layout trims the text, so the comparison does too. For a box from 0 to 40, a right edge
    // of 40.4 passes and 40.6 fails.
    return drawn == text.trim()
        && bounds.getX() >= (float) box.getX() - tolerance
        && bounds.getRight() <= (float) box.getRight() + tolerance;
}
}
