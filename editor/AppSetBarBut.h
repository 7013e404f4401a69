#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiCntrState;

constexpr int APPSETBAR_CLICKED = 128;

/** The library button in the parameter panel's top-left corner: three grey bars; a release
    anywhere after a press on it is announced with APPSETBAR_CLICKED. Message thread only.
*/
class AppSetBarBut : public juce::Component,
                     public juce::ChangeBroadcaster
{
public:
    explicit AppSetBarBut (MidiCntrState* engine);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    MidiCntrState* owner;
    int changeCode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppSetBarBut)
};
