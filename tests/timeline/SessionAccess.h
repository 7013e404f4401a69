#pragma once

#include "engine/EngineLock.h"
#include "tests/timeline/HandOverLog.h"
#include "tests/timeline/SessionTypes.h"
#include <memory>

class TavrinAudioProcessor;
class MidiCntrState;
class MainComp;

namespace randomSession
{
// The engine's lock, held on a thread of its own as the bank store's thread or another instance's
// work holds it across slow work, until let go or until its time is up. It knows when it took the
// lock and when it let go.
class HeldLock : private juce::Thread
{
public:
    HeldLock (const EngineLock& lock, int forMs);
    ~HeldLock() override;

    void letGo();
    double takenMs() const { return taken; }
    // When it let go, or when its time will be up.
    double letGoMs() const;

private:
    void run() override;

    const EngineLock& engineLock;
    const int holdMs;
    double taken = 0.0;
    std::atomic<double> letGoAt { 0.0 };
    juce::WaitableEvent held, release;
};

// The one place where the random session reaches into the plug-in beyond a host's calls and the
// simulated instrument: the engine's lock, the user's options as the MIDI settings set them, the
// panel's actions as the panel makes them, the plug-in's own edit buffer and program location,
// the output's delivery, and the probe that gives the due time of every message the audio side
// hands over (HandOverLog on MIDI_PORTS_Control::AudioSendProbe). Every other check of the
// session reads what arrived at the instrument and what the host reads back. The timing rule's
// checks need the audio side's due times: some probe of them must stay through any change of
// the engine, and only this file follows such a change.
class SessionAccess
{
public:
    explicit SessionAccess (TavrinAudioProcessor& plugIn);
    ~SessionAccess();

    // As the session opens: program-change automation on, the clock as given, the bank send
    // unpaced, the about box and the first-start check already seen, and the probe on. close
    // undoes the probe and the editor.
    void open (HandOverLog& probe, bool clock);
    void close();

    // The host's parameters.
    int hostIndexOf (int parameter) const;
    int maximumOf (int parameter) const;

    // What the plug-in holds: its edit buffer as a save reads it (the host's automated bytes that
    // wait for a block applied), its program location, a program of its banks.
    juce::Array<juce::uint8> editBuffer();
    Location location() const;
    juce::Array<juce::uint8> bankProgram (int bank, int slot);
    juce::Array<juce::uint8> hostListProgram (int index);

    // The output: chosen by its name as the MIDI settings choose it (empty: none; false when the
    // name is not listed and none is chosen), what it has delivered, and a message sent now.
    bool chooseOutput (const juce::String& name);
    bool waitUntilDelivered (int timeoutMs);
    void sendNow (const juce::MidiMessage& message);

    // The user's options, as the MIDI settings set them.
    enum class Option { thruHostToOut, thruInToHost, clock, programChangeAutomation };
    void setOption (Option option, bool on);
    void setChannel (int channel);
    void storeLatencies (const juce::Array<int>& delaysMs);

    // The panel's actions, as its controls make them.
    void openEditor();
    void closeEditor();
    bool editorOpen() const { return editor != nullptr; }
    void panelEdit (int parameter, int value);
    void panelProgramChoice (Location to);
    void panelDump();
    void panelReceiveEditBuffer();
    void panelReceiveBank (int bank);
    void panelSendBank (int bank);
    void panelCancel();
    bool transferRunning() const;
    bool transferReceiving() const;
    bool transferFailed() const;

    std::unique_ptr<HeldLock> holdLock (int forMs);

private:
    MidiCntrState& engine() const;
    MainComp& panel();

    TavrinAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
}
