#pragma once

#include "controls/HlvBut.h"
#include "controls/HlvGrid.h"
#include "controls/LCD_Comp.h"
#include "controls/RenameCnt.h"
#include <array>

class MidiCntrState;

/** The write dialog over the main panel: the destination slot, name and category of the program
    being edited, shown on its own program display, with a list of the chosen bank, four user-bank
    buttons and the WRITE and CANCEL buttons, which the main panel handles.

    The destination is always a user-bank slot: factory banks are the instrument's read-only
    banks. Opened while a factory bank is current, the list and the display show the user bank
    with the same number, at the same slot, so the highlighted row is the slot WRITE replaces.
    Message thread only.
*/
class WriteSnd : public juce::Component,
                 public juce::ChangeListener,
                 public hlvbutChangeListener,
                 public juce::ChangeBroadcaster
{
public:
    static constexpr int numBankButtons = 4;

    WriteSnd (MidiCntrState& owner, int bank, int program, const juce::String& name, int category);

    void layout (int y, int width, int height);
    void setProgramName (const juce::String& text);
    void openNameEditor (const juce::String& name);

    // The name to write: the display's name cut or padded with blanks to 16 characters.
    juce::String getNameToWrite() const;

    void hlvButClicked (HlvBut* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;

    MidiCntrState& owner;
    std::array<std::unique_ptr<HlvBut>, numBankButtons> bankButtons;
    HlvGrid programList;
    HlvBut writeButton { "WRITE", 999 };
    HlvBut cancelButton { "CANCEL", 999 };
    LCD_Comp programDisplay;
    bool nameBoxOpen = false;
    std::unique_ptr<RenameCnt> nameBox;
    juce::String programName;

private:
    void closeNameEditor();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WriteSnd)
};
