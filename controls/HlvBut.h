#pragma once

#include "controls/ButtonFace.h"
#include "controls/hlvbutChangeListener.h"
#include <juce_gui_basics/juce_gui_basics.h>

// Button ids used by several panels.
constexpr int HLVBUT_OK_ID = 1111;
constexpr int HLVBUT_CANCEL_ID = 1113;

/** The push button of the panels: a face picture with a centred caption, darkened while hovered
    or pressed. A release inside the button calls every listener, the last added first. There is
    no removal: the listener outlives the button. Message thread only.
*/
class HlvBut : public juce::Component
{
public:
    HlvBut (const juce::String& caption, int id);

    /** Picks the face for the height; sets the bounds only when applyBounds is true. */
    void setup (int x, int y, int width, int height, bool applyBounds);
    void setPosition (int x, int y);
    void addListener (hlvbutChangeListener* listener);

    const juce::String caption;
    const int buttonId;
    ButtonFace face;  // colours and font size may be changed after setup

    bool isPressed() const { return pressed; }
    bool isHovered() const { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void notifyListeners();

    juce::Array<hlvbutChangeListener*> listeners;
    juce::CriticalSection listenerLock;
    int baseX = 0, baseY = 0, baseWidth = 0, baseHeight = 0;
    bool pressed = false;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HlvBut)
};
