#include "librarian/BankComp.h"

BankComp::BankComp (MidiCntrState& engine)
    : owner (engine), programList (&engine)
{
    for (auto* button : { &okButton, &fileButton, &midiButton, &presetsButton })
    {
        button->setup (0, 0, 70, 18, true);
        addAndMakeVisible (button);
        button->addListener (this);
    }
    addChildComponent (useLoadedDataSwitch);
    useLoadedDataSwitch.addChangeListener (this);

    programList.setColumns ({ 50, 140, 100, 0 });
    programList.setDefaultMetrics();
    programList.setDefaultColours();
    programList.scrollBarWidth = 32;
    programList.setMode (HlvGrid::GRID_MODE_BANK, 0);
    addAndMakeVisible (programList);
}

void BankComp::layout (int y, int width, int height)
{
    const int listHeight = (height - 60) / 46 * 46;
    fileButton.setTopLeftPosition (202, 20);
    midiButton.setTopLeftPosition (280, 20);
    presetsButton.setTopLeftPosition (358, 20);
    useLoadedDataSwitch.setTopLeftPosition (446, 26);
    programList.setBounds (202, 50, 350, listHeight);
    okButton.setTopLeftPosition (816, listHeight + 38);
    setBounds (0, y, width, height);
    repaint();
}

void BankComp::hlvButClicked (HlvBut* button)
{
    if (button == &fileButton)         changeCode = BANKCOMP_FILE;
    else if (button == &midiButton)    changeCode = BANKCOMP_MIDI;
    else if (button == &presetsButton) changeCode = BANKCOMP_PRESETS;
    else                               return;
    sendChangeMessage();
}

void BankComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &useLoadedDataSwitch)
        return;
    changeCode = BANKCOMP_USE_LOADED_DATA;
    sendChangeMessage();
}

void BankComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff141414));
}
