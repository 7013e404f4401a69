#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

/** An LED with a caption to its right; a press on the LED (x < 20) switches it and sends the
    change message. Listeners read isOn. Message thread only.
*/
class SwitchLED : public juce::Component,
                  public juce::ChangeBroadcaster
{
public:
    SwitchLED (const juce::String& caption, float fontSize);

    const juce::String caption;
    bool isOn = false;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::Colour textColour { 0xfffefefe };
    float fontSize;
    LazyPicture ledStrip { "LedStripPicture" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchLED)
};
