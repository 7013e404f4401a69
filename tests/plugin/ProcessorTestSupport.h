#pragma once

#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include <gtest/gtest.h>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

/** Runs the message loop (timers, change messages) for about the given time. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** What a host is told through its AudioProcessorListener. */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    struct Change { int index; float value; };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.push_back ({ index, value }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }

    std::vector<Change> changes;
    std::vector<int> begins, ends;
};

/** A processor started in a temporary settings folder, with the simulated instrument as the
    only MIDI devices (connected when the test asks for it before starting). */
class ProcessorFixture : public ::testing::Test
{
protected:
    void connectInstrument()
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
    }

    TavrinAudioProcessor& start()
    {
        processor = std::make_unique<TavrinAudioProcessor>();
        processor->addListener (&host);
        return *processor;
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->removeListener (&host);
        processor.reset();
    }

    MidiCntrState& engine() { return processor->midiState; }

    // Plays blocks until this thread has the engine's lock, then one more while it holds it, so
    // that this block surely finds the lock free (it is re-entrant) and makes what the host's
    // earlier blocks left waiting; false when another thread (the bank store's, on a busy
    // machine) kept the lock for five seconds.
    bool playABlockWithTheLockFree (const std::function<void()>& playBlock)
    {
        const auto endMs = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (! engine().lock.tryEnter())
        {
            if (juce::Time::getMillisecondCounterHiRes() > endMs)
                return false;
            playBlock();
        }
        playBlock();
        engine().lock.exit();
        return true;
    }

    // The MIDI latency setting, the same at every sample rate.
    void setLatency (int latencyMs)
    {
        juce::Array<int> delays;
        delays.insertMultiple (0, latencyMs, 7);  // one for each sample rate
        engine().storeSyncSettings (0, delays);
    }

    // What the instrument received before a marker sent after everything sent so far was delivered.
    std::vector<SimulatedInstrument::Received> sentUpToMarker()
    {
        EXPECT_TRUE (sendMarkerAfterEverything (engine()));
        auto before = instrument.receivedBeforeMarker (5000);
        if (! before.has_value())
            ADD_FAILURE() << "the marker never arrived";
        return before.value_or (std::vector<SimulatedInstrument::Received> {});
    }

    juce::uint8 editByte (int id)
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        return engine().programBank.getEditBufferByte (id);
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<TavrinAudioProcessor> processor;
    HostRecorder host;
};

// The engine's edit buffer, read under its lock.
inline juce::Array<juce::uint8> editBuffer (MidiCntrState& engine)
{
    const EngineLock::ScopedLockType sl (engine.lock);
    return engine.programBank.getEditBuffer();
}
