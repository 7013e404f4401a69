#include "controls/SwitchLED.h"
#include "controls/CaptionText.h"

SwitchLED::SwitchLED (const juce::String& captionToShow, float newFontSize)
    : caption (captionToShow),
      fontSize (newFontSize)
{
    setBounds (54, 21, 100, 15);
}

void SwitchLED::mouseDown (const juce::MouseEvent& e)
{
    if (e.x >= 20)
        return;

    isOn = ! isOn;
    sendChangeMessage();
    repaint();
}

void SwitchLED::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    // The lit frame is read from x 15, one column past its frame start.
    g.drawImage (ledStrip, 0, 5, 14, 9, isOn ? 15 : 0, 0, 14, 9);

    g.setColour (textColour);
    g.setFont (juce::Font ("Arial", fontSize, juce::Font::plain));
    // The caption keeps to the component's width, which cuts off anything beyond it.
    CaptionText::draw (g, caption, { 20, 0, getWidth() - 20, 18 }, juce::Justification::centredLeft);
}
