#pragma once

#include "controls/Check_But.h"
#include "controls/HlvBut.h"
#include "controls/HlvLabel.h"
#include "editor/MIDI_Sync.h"

class MidiCntrState;

// What the MIDI settings overlay's last change message reports (with MIDI_Setup::value).
enum MidiSetupCode
{
    MIDISETUP_THRU_HOST_TO_OUT = 202,
    MIDISETUP_OK = 203,
    MIDISETUP_CLOCK = 206,
    MIDISETUP_THRU_IN_TO_HOST = 210,
    MIDISETUP_CONNECTION_CHECK = 211,
    MIDISETUP_PROGRAM_CHANGE = 212,
    MIDISETUP_INPUT_PORT = 300,
    MIDISETUP_OUTPUT_PORT = 302
};

/** The MIDI settings overlay over the whole main panel: port choice, MIDI options, the status
    line, the latency block and OK. It changes nothing itself; every change is reported to the
    main panel with a MidiSetupCode and a value. This version holds the fields the main panel
    fills and reads, and OK. Message thread only.
*/
class MIDI_Setup : public juce::Component,
                   public juce::ChangeListener,
                   public juce::ChangeBroadcaster,
                   public hlvbutChangeListener
{
public:
    explicit MIDI_Setup (MidiCntrState& engine);

    void setPortLists (const juce::StringArray& inputs, const juce::StringArray& outputs);
    void layout (int width, int height);

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void hlvButClicked (HlvBut* button) override;
    void paint (juce::Graphics& g) override;

    MidiCntrState& engine;
    int code = 0, value = 0;
    HlvLabel statusLabel;
    MIDI_Sync latencyBlock;
    bool inputOpen = false, outputOpen = false;
    juce::StringArray inputNames, outputNames;
    int selectedInput = 0, selectedOutput = 0;
    Check_But clockCheck, programChangeCheck, thruHostToOutCheck, thruInToHostCheck;
    HlvBut okButton { "OK", HLVBUT_OK_ID };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDI_Setup)
};
