#pragma once

#include <juce_graphics/juce_graphics.h>

/** One line of caption text in its box. A text too wide for the box is first squeezed
    horizontally, down to a readable minimum, and only then shortened with an ellipsis, so a font
    wider than the one the panel was drawn for (Linux substitutes for Arial) keeps whole words.
    Every caption and value text of the controls is drawn through here.
*/
namespace CaptionText
{
constexpr float minimumHorizontalScale = 0.7f;

// Draws with the graphics context's current font and colour.
void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification);

// The glyphs exactly as draw places them.
juce::GlyphArrangement arrange (const juce::Font& font, const juce::String& text,
                                juce::Rectangle<int> box, juce::Justification justification);

// True when the whole text fits the box, squeezed no further than the minimum: no glyph is cut
// and none reaches outside the box.
bool fits (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification);
}
