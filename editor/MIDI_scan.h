#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiCntrState;

/** The connection check over the main panel. Started, it sends identity requests in passes until
    the instrument answers or the passes are used up. With no answer it reports "NOT CONNECTED!"
    with hints and a link to the support page on host settings. With an answer it asks for the
    instrument's global parameters and lists, under "WARNING!", the MIDI settings the user has to
    change by hand; when they are right it closes itself (its change message). A click closes it
    in every state. Message thread only.
*/
class MIDI_scan : public juce::Component,
                  public juce::ChangeBroadcaster,
                  public juce::Timer
{
public:
    // Global parameters the check judges, as bytes of the engine's global block.
    static constexpr int GLOBAL_PARAM_SEND = 5, GLOBAL_PARAM_RECEIVE = 6, GLOBAL_CONTROLLERS = 7;

    explicit MIDI_scan (MidiCntrState* engine);
    ~MIDI_scan() override;

    // Sets the check's limits, box and timer period, then starts it with the first request.
    void start (int passes, int requestsEachPass, juce::Rectangle<int> box, int periodMs);
    void startScan();
    void timerCallback() override;
    void checkGlobals();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    MidiCntrState* const engine;
    bool scanning = false, notConnected = false;
    bool controllersWrong = false, sendWrong = false, receiveWrong = false;
    juce::StringArray warningLines;
    int passLimit = 0, requestsPerPass = 0;
    int pass = 0, request = 0;
    juce::Rectangle<int> boxBounds;
    juce::HyperlinkButton hostSettingsLink;

private:
    bool waitForGlobals();
    void showNotConnected();

    // The global dump asked for once the instrument has answered, and the ticks left to wait for it.
    bool globalsRequested = false;
    int globalDumpsBeforeRequest = 0;
    int globalsTicksLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDI_scan)
};
