#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

/** The about box: a dimming layer over the main panel with a box of two pictures and the version
    line. It only reports a click, or the end of its auto-close time, with its change message;
    the main panel opens, places and deletes it. Message thread only.
*/
class AboutPanel : public juce::Component,
                   public juce::ChangeBroadcaster,
                   private juce::Timer
{
public:
    static constexpr int boxWidth = 500, boxHeight = 440;

    // autoCloseMs 0: stays until clicked.
    AboutPanel (const juce::String& versionText, int autoCloseMs);
    ~AboutPanel() override;

    // Covers the whole (width x height) panel and centres the box in its upper part.
    void placeBox (int width, int height);

    bool isTimerRunning() const  { return timerRunning; }
    bool hasTimedOut() const     { return timedOut; }
    juce::Point<int> getBoxPosition() const { return { boxX, boxY }; }
    juce::String getVersionLine() const;
    juce::Rectangle<int> getVersionBox() const { return { boxX + 50, boxY + 100, 200, 30 }; }
    static juce::Font versionFont() { return juce::Font ("Arial", 15.0f, juce::Font::plain); }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    const juce::String versionText;
    int boxX = 0, boxY = 0;
    bool timerRunning = false, timedOut = false;
    LazyPicture aboutPicture { "AboutPicture" };
    LazyPicture lowerPicture { "MakerLogoPicture" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
