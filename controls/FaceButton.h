#pragma once

#include "controls/ButtonFace.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** What HlvBut and StBut share: a face picture with a centred caption, darkened while hovered or
    pressed, and a press released inside the button (edges included) passed on to released().
    Message thread only.
*/
class FaceButton : public juce::Component
{
public:
    FaceButton (const juce::String& caption, int id);

    juce::String caption;  // the owner may shorten it where the button is narrow
    const int buttonId;
    ButtonFace face;  // colours and font size may be changed after setup

    bool isPressed() const { return pressed; }
    bool isHovered() const { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

protected:
    /** Starts again from the default face, with the picture made for this height. */
    void resetFace (int height);

    /** A press was released inside the button. The call may delete the button. */
    virtual void released() = 0;

private:
    bool pressed = false;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE (FaceButton)
};
