#pragma once

#include "engine/MidiCntrState.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include <gtest/gtest.h>

/** Polls a condition until it holds or the time is up; false when it never held. */
template <typename Condition>
bool eventually (Condition&& condition, int timeoutMs = 5000)
{
    for (auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs; juce::Time::getMillisecondCounterHiRes() < end;)
    {
        if (condition())
            return true;
        juce::Thread::sleep (2);
    }
    return condition();
}

/** Once the output has delivered everything the engine was given so far, a marker sent at once
    arrives after all of it (SimulatedInstrument::receivedBeforeMarker); false when the output did
    not deliver everything in time. What another thread added while a third held the placer's turn
    may not be handed to the output yet: whoever takes the engine's lock places it first. */
inline bool sendMarkerAfterEverything (MidiCntrState& engine, int timeoutMs = 5000)
{
    {
        const EngineLock::ScopedLockType placesWhatWaits (engine.lock);
    }
    const bool delivered = engine.getOutput().waitUntilDelivered (timeoutMs);
    engine.sendNoteOffToDevice (16, 127);  // SimulatedInstrument::marker()
    return delivered;
}

/** The header of a host block of numSamples played now, as the processor makes it. */
inline Change::Block hostBlock (MidiCntrState& engine, int numSamples, double sampleRate = 44100.0)
{
    Change::Block block {};
    block.takenMs = juce::Time::getMillisecondCounterHiRes();
    block.sampleRate = sampleRate;
    block.numSamples = numSamples;
    block.latencyMs = engine.getLatencyMs (engine.sampleRateIndex);
    block.channel = engine.midiChannel;
    return block;
}

/** An engine started in a temporary settings folder, with the simulated instrument as the only
    MIDI devices. writePortChoice makes the next engine open the instrument's ports. */
class EngineFixture : public ::testing::Test
{
protected:
    void writePortChoice (const juce::String& input, const juce::String& output, const juce::String& option = "0")
    {
        folder.writePortChoice (input, output, option);
    }

    void writePortChoiceForInstrument() { writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName); }

    MidiCntrState& startEngine()
    {
        engine = std::make_unique<MidiCntrState>();
        return *engine;
    }

    void stopEngine() { engine.reset(); }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<MidiCntrState> engine;
};

/** Records every event code the engine posts, taking them as the panel does. */
class EventRecorder : public MidiCntrStateListener
{
public:
    explicit EventRecorder (MidiCntrState& e) : engine (e) { engine.addListener (this); }
    ~EventRecorder() override { engine.removeListener (this); }

    bool waitFor (EventCode code, int timeoutMs = 2000)
    {
        for (auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs; juce::Time::getMillisecondCounterHiRes() < end;)
        {
            codes.addArray (engine.takeEvents());
            if (codes.contains (code))
                return true;
            juce::Thread::sleep (2);
        }
        return false;
    }

    MidiCntrState& engine;
    juce::Array<EventCode> codes;
};
