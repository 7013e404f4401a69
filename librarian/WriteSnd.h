#pragma once

#include "controls/HlvBut.h"
#include "controls/HlvGrid.h"
#include "controls/LCD_Comp.h"

class MidiCntrState;

/** The write dialog over the main panel: the destination slot, name and category of the program
    being edited, shown on its own program display, with a list of the chosen bank and the WRITE
    and CANCEL buttons, which the main panel handles. This version holds the display, the list
    and the two buttons. Message thread only.
*/
class WriteSnd : public juce::Component,
                 public juce::ChangeListener,
                 public hlvbutChangeListener,
                 public juce::ChangeBroadcaster
{
public:
    WriteSnd (MidiCntrState& owner, int bank, int program, const juce::String& name, int category);

    void layout (int y, int width, int height);
    void openNameEditor (const juce::String& name);

    void hlvButClicked (HlvBut* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;

    MidiCntrState& owner;
    HlvGrid programList;
    HlvBut writeButton { "WRITE", 999 };
    HlvBut cancelButton { "CANCEL", 999 };
    LCD_Comp programDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WriteSnd)
};
