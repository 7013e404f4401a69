/*
 * Switches on mouse down; the release just ends the pressed look. The new state is stored before
 * the change message goes out, and the message is delivered later, so a listener sees the state as
 * it stands then.
 */
#include "controls/Check_But.h"
#include "controls/CaptionText.h"

Check_But::Check_But()
{
    setSize (30, 30);
}

void Check_But::setup (const juce::String& newCaption, int y, int width, float newFontSize)
{
    captionColour = juce::Colour (0xffffffff);
    fontSize = newFontSize;
    caption = newCaption;
    setBounds (20, y, width, 15);
}

void Check_But::setState (bool on)
{
    isOn = on;
    repaint();
}

void Check_But::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    isOn = ! isOn;
    repaint();
    sendChangeMessage();
}

void Check_But::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void Check_But::paint (juce::Graphics& g)
{
    // The pressed picture wins over both states, so the new state shows after the release.
    const auto& lamp = pressed ? pressedPicture : isOn ? onPicture : offPicture;
    g.setColour (juce::Colours::black);
    g.drawImage (lamp, 2, 2, 20, 11, 0, 0, 20, 11);
}

void Check_But::paintCaption (juce::Graphics& g) const
{
    g.setColour (captionColour);
    g.setFont (juce::Font ("Arial", fontSize, juce::Font::plain));
    // These are parent coordinates: with the x of 20 from setup, the text starts at 50.
    CaptionText::draw (g, caption, { getX() + 30, getY(), 300, 15 }, juce::Justification::centredLeft);
}
