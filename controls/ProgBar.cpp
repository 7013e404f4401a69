#include "controls/ProgBar.h"

namespace
{
void paintBarPart (juce::TextButton& part, juce::Colour colour, juce::Colour onColour)
{
    part.setButtonText ({});
    part.setColour (juce::TextButton::buttonColourId, colour);
    part.setColour (juce::TextButton::buttonOnColourId, onColour);
}
} // namespace

ProgBar::ProgBar (int width, int height)
    : boxX ((width - boxWidth) / 2),
      boxY ((height - boxHeight) / 2)
{
    addAndMakeVisible (*track);
    paintBarPart (*track, juce::Colour (0xff767681), juce::Colour (0xff9b9ba6));
    track->setBounds (boxX, boxY, trackWidth, barHeight);

    addAndMakeVisible (*fill);
    paintBarPart (*fill, juce::Colour (0xff37a6c8), juce::Colour (0xff113f48));
    fill->setConnectedEdges (juce::Button::ConnectedOnRight);
    fill->setBounds (boxX, boxY, 0, barHeight);

    addAndMakeVisible (*label);
    label->setFont (juce::Font ("Arial", 18.0f, juce::Font::bold));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (0xfffcf5f5));
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    label->setBounds (boxX, boxY + 40, 88, barHeight);

    addAndMakeVisible (*cancelButton);
    cancelButton->setup (boxX + 319, boxY + 40, 60, barHeight, true);

    setBounds (0, 0, width, height);
}

void ProgBar::setProgress (int newValue, const juce::String& newText)
{
    value = juce::jlimit (minimum, maximum, newValue);
    label->setText (newText, juce::dontSendNotification);
    text = newText;

    // 3.9 pixels per program; the fill stops at the track's end.
    const int fillWidth = juce::jmin (trackWidth, (int) ((float) value * 3.9f));
    fill->setBounds (fill->getX(), fill->getY(), fillWidth, barHeight);
}

void ProgBar::showFailure (const juce::String& message)
{
    label->setFont (juce::Font ("Arial", 15.0f, juce::Font::bold));
    label->setMinimumHorizontalScale (1.0f);
    label->setBounds (boxX, boxY - 2 * barHeight - 8, trackWidth, 2 * barHeight);
    label->setText (message, juce::dontSendNotification);
    text = message;
    repaint();
}

void ProgBar::close()
{
    setVisible (false);
    exitModalState (0);
}

void ProgBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xaa000000));
    g.setColour (juce::Colour (0xff050606));
    g.fillRoundedRectangle (track->getBounds().toFloat(), 10.0f);
    g.fillRoundedRectangle (label->getBounds().toFloat(), 5.0f);
    g.setColour (juce::Colour (0xff000000));
    g.fillRect (cancelButton->getBounds());
}
