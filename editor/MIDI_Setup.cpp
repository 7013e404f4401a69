#include "editor/MIDI_Setup.h"

MIDI_Setup::MIDI_Setup (MidiCntrState& owner)
    : engine (owner)
{
    okButton.setup (0, 0, 74, 18, false);
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    statusLabel.setup ("------", "Arial", 13.0f);
    addAndMakeVisible (statusLabel);

    clockCheck.setup ("Clock ON/OFF", 0, 300, 14.0f);
    programChangeCheck.setup ("Control Program Change with Automation", 0, 300, 13.0f);
    thruHostToOutCheck.setup ("THRU: Host -> MIDI Out Port", 0, 300, 13.0f);
    thruInToHostCheck.setup ("THRU: MIDI In Port -> Host", 0, 300, 13.0f);
    for (auto* box : { &clockCheck, &programChangeCheck, &thruHostToOutCheck, &thruInToHostCheck })
        addAndMakeVisible (box);

    addAndMakeVisible (latencyBlock);
    setSize (750, 250);
}

void MIDI_Setup::setPortLists (const juce::StringArray& inputs, const juce::StringArray& outputs)
{
    inputNames = juce::StringArray ("NONE");
    inputNames.addArray (inputs);
    outputNames = juce::StringArray ("NONE");
    outputNames.addArray (outputs);
}

void MIDI_Setup::layout (int width, int height)
{
    statusLabel.setBounds (40, 30, 400, 14);
    okButton.setBounds (690, 240, 74, 18);
    clockCheck.setBounds (60, 220, 300, 18);
    programChangeCheck.setBounds (390, 60, 300, 18);
    thruInToHostCheck.setBounds (390, 84, 300, 18);
    thruHostToOutCheck.setBounds (390, 108, 300, 18);
    latencyBlock.setBounds (373, 184, 300, 80);
    latencyBlock.setVisible (true);
    setBounds (0, 0, width, height);
    setVisible (true);
}

void MIDI_Setup::hlvButClicked (HlvBut* button)
{
    if (button != &okButton)
        return;
    code = MIDISETUP_OK;
    sendChangeMessage();
}

void MIDI_Setup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x88000000));
    g.setColour (juce::Colour (0xdd15222a));
    g.fillRoundedRectangle (40.0f, 20.0f, 749.0f, 250.0f, 10.0f);
}
