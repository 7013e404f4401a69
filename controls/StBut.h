#pragma once

#include "controls/ButtonFace.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** A 100 x 18 state button of the librarian's category list. It looks like an HlvBut and
    announces a release inside it with its change message. Message thread only.
*/
class StBut : public juce::Component,
              public juce::ChangeBroadcaster
{
public:
    StBut (const juce::String& caption, int id);

    void setup();
    void setPosition (int x, int y);

    const juce::String caption;
    const int buttonId;
    ButtonFace face;

    bool isPressed() const { return pressed; }
    bool isHovered() const { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    static constexpr int width = 100, height = 18;

    bool pressed = false;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StBut)
};
