/*
 * Keeps a caption's text and look and paints them back to front: fill, outline, then text. setup
 * resets colour, justification and style, so an owner changes those public fields after calling
 * it.
 */
#include "controls/HlvLabel.h"
#include "controls/CaptionText.h"

void HlvLabel::setup (const juce::String& newText, const juce::String& newFontName, float newFontHeight)
{
    text = newText;
    fontName = newFontName;
    fontHeight = newFontHeight;
    textColour = juce::Colour (0xffffffff);
    justification = juce::Justification::centred;
    fontStyle = juce::Font::plain;
}

void HlvLabel::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    repaint();
}

void HlvLabel::setBackground (juce::Colour newFill, juce::Colour newOutline)
{
    boxMode = outlinedBox;
    fillColour = newFill;
    outlineColour = newOutline;
    // JUCE skips painting what lies behind an opaque component, so newFill needs full alpha to
    // cover the whole bounds.
    setOpaque (true);
}

void HlvLabel::paint (juce::Graphics& g)
{
    if (boxMode > noBox)
    {
        g.setColour (fillColour);
        g.fillRect (getLocalBounds());
        // The modes are ordered: outlinedBox (2) passes both tests, filledBox (1) only the first.
        if (boxMode > filledBox)
        {
            g.setColour (outlineColour);
            g.drawRect (getLocalBounds(), 1);
        }
    }

    g.setFont (juce::Font (fontName, fontHeight, fontStyle));
    g.setColour (textColour);
    CaptionText::draw (g, text, getLocalBounds(), juce::Justification (justification));
}

void HlvLabel::mouseDown (const juce::MouseEvent& e)
{
    // The border row and column do not count.
    if (0 < e.x && e.x < getWidth() && 0 < e.y && e.y < getHeight())
        sendChangeMessage();
}
