/*
 * Fills the whole component with one colour and draws the current text over it; setText stores a
 * new text and requests the repaint that shows it.
 */
#include "controls/SimpleLabel.h"

SimpleLabel::SimpleLabel (float newFontHeight, juce::Colour newFillColour, int newFontStyle, int newJustification)
    : fillColour (newFillColour), fontHeight (newFontHeight), fontStyle (newFontStyle), justification (newJustification)
{
    setSize (100, 20);
}

void SimpleLabel::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void SimpleLabel::paint (juce::Graphics& g)
{
    g.fillAll (fillColour);
    // With an empty text only the fill is drawn.
    if (text.isEmpty())
        return;

    g.setColour (textColour);
    g.setFont (juce::Font ("Arial", fontHeight, fontStyle));
    g.drawText (text, 0, 0, getWidth(), 20, juce::Justification (justification), true);
}
