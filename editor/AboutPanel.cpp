/*
 * Dims the panel, draws the about box over it and sends a change message on a click or when the
 * optional timer runs out. placeBox sets the box position that paint and getVersionBox use.
 */
#include "editor/AboutPanel.h"
#include "controls/CaptionText.h"

AboutPanel::AboutPanel (const juce::String& version, int autoCloseMs)
    : versionText (version)
{
    if (autoCloseMs > 0)
    {
        timerRunning = true;
        startTimer (autoCloseMs);
    }
}

AboutPanel::~AboutPanel()
{
    stopTimer();
}

void AboutPanel::placeBox (int width, int height)
{
    boxX = (width - boxWidth) / 2;
    // A third of the spare height goes above the box: in a panel 740 high, boxY is 100.
    boxY = (height - boxHeight) / 3;
    setBounds (0, 0, width, height);
    // JUCE acts only when this flag changes, so it is cleared first.
    setAlwaysOnTop (false);
    setAlwaysOnTop (true);  // brings it to the front
}

juce::String AboutPanel::getVersionLine() const
{
    return "Version " + versionText + "  " + " - March 12, 2022";
}

void AboutPanel::mouseDown (const juce::MouseEvent&)
{
    sendChangeMessage();
}

void AboutPanel::timerCallback()
{
    timerRunning = false;
    timedOut = true;
    // A JUCE timer repeats until stopped; this makes it fire once.
    stopTimer();
    sendChangeMessage();
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xaa000000));

    g.setColour (juce::Colour (0xff000000));
    g.drawImageAt (aboutPicture, boxX, boxY);
    g.drawImage (lowerPicture, boxX + 34, boxY + 280, 389, 162, 0, 0, lowerPicture.get().getWidth(), lowerPicture.get().getHeight());

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (versionFont());
    CaptionText::draw (g, getVersionLine(), getVersionBox(), juce::Justification::centredLeft);
}
