#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

/** The check box of the MIDI settings overlay: a lamp that every press switches, announced with
    the change message (listeners read isOn). Its caption is drawn by the parent through
    paintCaption. Message thread only.
*/
class Check_But : public juce::Component,
                  public juce::ChangeBroadcaster
{
public:
    Check_But();

    void setup (const juce::String& newCaption, int y, int width, float newFontSize);
    /** Shows a state without announcing it. */
    void setState (bool on);
    /** Draws the caption right of the box, in the parent's graphics context. */
    void paintCaption (juce::Graphics& parentGraphics) const;

    bool isOn = false;
    bool isPressed() const { return pressed; }
    const juce::String& getCaption() const { return caption; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::Colour captionColour { 0xff000000 };
    float fontSize = 14.0f;
    juce::String caption;
    bool pressed = false;
    LazyPicture onPicture { "CheckOnPicture" };
    LazyPicture offPicture { "CheckOffPicture" };
    LazyPicture pressedPicture { "CheckPressedPicture" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Check_But)
};
