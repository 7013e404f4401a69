#include "editor/AboutPanel.h"
#include "TavrinData.h"

AboutPanel::AboutPanel (const juce::String& version, int autoCloseMs)
    : versionText (version),
      aboutPicture (juce::ImageCache::getFromMemory (TavrinData::AboutPicture_png, TavrinData::AboutPicture_pngSize)),
      lowerPicture (juce::ImageCache::getFromMemory (TavrinData::MakerLogoPicture_png, TavrinData::MakerLogoPicture_pngSize))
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
    boxY = (height - boxHeight) / 3;
    setBounds (0, 0, width, height);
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
    stopTimer();
    sendChangeMessage();
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xaa000000));

    g.setColour (juce::Colour (0xff000000));
    g.drawImageAt (aboutPicture, boxX, boxY);
    g.drawImage (lowerPicture, boxX + 34, boxY + 280, 389, 162, 0, 0, lowerPicture.getWidth(), lowerPicture.getHeight());

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (juce::Font ("Arial", 15.0f, juce::Font::plain));
    g.drawText (getVersionLine(), boxX + 50, boxY + 100, 200, 30, juce::Justification::centredLeft, true);
}
