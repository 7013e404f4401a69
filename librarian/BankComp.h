#pragma once

#include "controls/HlvBut.h"
#include "controls/HlvGrid.h"
#include "controls/SwitchLED.h"
#include <array>

class MidiCntrState;

// What the bank view's last change message asks the main panel to do.
enum BankCompCode
{
    BANKCOMP_SELECT = 200,
    BANKCOMP_PRESETS = 201,
    BANKCOMP_USE_LOADED_DATA = 206,
    BANKCOMP_FILE = 890,
    BANKCOMP_MIDI = 891
};

/** The bank view inside the main panel: the program list of one local bank or of one category
    across the user banks, the bank and category buttons, and the buttons that open the bank
    menus. It does no work on the banks itself: a category button filters the list at once, every
    other choice is reported to the main panel with a BankCompCode. Message thread only.
*/
class BankComp : public juce::Component,
                 public juce::ChangeListener,
                 public hlvbutChangeListener,
                 public juce::ChangeBroadcaster
{
public:
    static constexpr int numBankButtons = 8, numCategoryButtons = 26;

    explicit BankComp (MidiCntrState& owner);

    void layout (int y, int width, int height);
    int getListHeight() const { return programList.getHeight(); }

    void hlvButClicked (HlvBut* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;

    MidiCntrState& owner;
    HlvBut okButton { "OK", 0 };
    std::array<std::unique_ptr<HlvBut>, numBankButtons> bankButtons;
    HlvBut fileButton { "FILE", 6 };
    HlvBut midiButton { "MIDI", 6 };
    HlvBut presetsButton { "PRESETS", 6 };
    HlvGrid programList;
    SwitchLED useLoadedDataSwitch { "Use Loaded Data", 10.0f };
    int changeCode = 0;
    juce::Image logoImage;
    std::array<std::unique_ptr<HlvBut>, numCategoryButtons> categoryButtons;

private:
    void addButton (HlvBut& button);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BankComp)
};
