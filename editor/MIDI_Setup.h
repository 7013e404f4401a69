#pragma once

#include "controls/Check_But.h"
#include "controls/HlvBut.h"
#include "controls/HlvLabel.h"
#include "editor/Global_Container.h"
#include "editor/MIDI_Sync.h"

class MidiCntrState;

constexpr int HLVBUT_DIALOG_ID = 999;  // a button that opens a dialog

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

/** The MIDI settings overlay over the whole main panel: port choice, the system-exclusive chunk
    size, four MIDI options, the instrument's status, the latency block, OK, and GLOBALS, which
    opens the instrument's global-settings window in place of the instructions for setting the
    instrument by hand.

    It changes the engine only through its reports: every change is a MidiSetupCode with a value,
    read by the main panel after the change message. The exceptions are the chunk-size option
    (written into the port layer), the identity request GLOBALS sends, and the global-settings
    window, which edits the instrument's globals itself. Message thread only.
*/
class MIDI_Setup : public juce::Component,
                   public juce::Timer,
                   public juce::ChangeListener,
                   public juce::ChangeBroadcaster,
                   public hlvbutChangeListener,
                   public Global_Listener
{
public:
    explicit MIDI_Setup (MidiCntrState& engine);
    ~MIDI_Setup() override;

    // Entry 0 of each list is "NONE", entry n device n - 1.
    void setPortLists (const juce::StringArray& inputs, const juce::StringArray& outputs);
    void layout (int width, int height);

    void showPortMenu (int portCode);
    void showSysexSizeMenu (HlvLabel& label);
    void toggleGlobals();
    void closeGlobals();

    // The instrument's status; the status line adds how many messages the output has given up.
    void setStatusText (const juce::String& text);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void hlvButClicked (HlvBut* button) override;
    void globalMessage (int globalCode, int globalValue) override;

    MidiCntrState& engine;
    int code = 0, value = 0;
    juce::Label glbLabel { "glbLabel" };
    std::unique_ptr<Global_Container> globalWindow;
    bool globalsOpen = false;
    HlvLabel statusLabel;
    MIDI_Sync latencyBlock;
    bool inputOpen = false, outputOpen = false;
    juce::StringArray inputNames, outputNames;
    int selectedInput = 0, selectedOutput = 0;
    Check_But clockCheck, programChangeCheck, thruHostToOutCheck, thruInToHostCheck;
    HlvLabel sysexSizeLabel;
    HlvBut okButton { "OK", HLVBUT_OK_ID };
    HlvBut globalsButton { "GLOBALS", HLVBUT_DIALOG_ID };

private:
    void addCheckBox (Check_But& box, const juce::String& caption, float fontSize);
    void report (int newCode, int newValue);
    void showSysexSizeText();
    void showStatus();
    void paintPortBox (juce::Graphics&, int y, const juce::String& name, bool open);
    void paintInPortBox (juce::Graphics&);
    void paintOutPortBox (juce::Graphics&);

    // Where the port menus appear: over the In and Out boxes.
    juce::Component inPortAnchor, outPortAnchor;

    // Follows the output's count of messages given up, which changes without any event.
    struct StatusRefresh : juce::Timer
    {
        std::function<void()> onTick;
        void timerCallback() override { onTick(); }
    };
    juce::String statusText { "------" };
    StatusRefresh statusRefresh;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDI_Setup)
};
