// Hosts that play on a pool of worker threads (Ardour, Reaper's anticipative processing, Bitwig)
// hand each block, and the automation before it, to whichever worker is free. Every such worker
// is an audio thread: its automation takes the lock-free way (no system call at all) and an
// automated program change leaves at its place among the notes, with the latency.
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/realtime/SystemCallCounter.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
class WorkerThreadsTest : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 64;
    static constexpr int workers = 2;
    static constexpr int warmUpBlocks = 8, countedBlocks = 160;
    static constexpr int programEvery = 8;

    WorkerThreadsTest()
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
        processor = std::make_unique<TavrinAudioProcessor>();
        engine().programChangeAutomation = true;
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    MidiCntrState& engine() { return processor->midiState; }


    void setLatency (int latencyMs)
    {
        juce::Array<int> delays;
        delays.insertMultiple (0, latencyMs, 7);  // one for each sample rate
        engine().storeSyncSettings (0, delays);
    }

    static int valueOf (int b) { return 1 + b % 100; }  // each block's differs from the one before
    static ProgramLocation locationOf (int b) { return { (b / programEvery + 1) % 4, (b / programEvery * 7) % 99 }; }
    static bool choosesProgram (int b) { return b % programEvery == programEvery / 2; }
    static int noteOf (int b) { return 40 + b % 40; }

    // Block b as the host plays it on the calling worker: the automation before it, then its
    // notes, away from the block's start. A worker becomes an audio thread by playing a block,
    // so the first block of each worker is empty, as from a host whose pool has played before.
    void runBlock (int b)
    {
        midi.clear();
        if (b < workers)
        {
            processor->processBlock (audio, midi);
            return;
        }
        engine().setParameter (parameter, valueOf (b));
        if (choosesProgram (b))
            engine().setParameter (PARAM_PROGRAM_NUMBER, locationOf (b).index());
        midi.addEvent (juce::MidiMessage::noteOn (1, noteOf (b), (juce::uint8) 100), 8);
        midi.addEvent (juce::MidiMessage::noteOff (1, noteOf (b)), 40);
        processor->processBlock (audio, midi);
    }

    // What the instrument should hear of block b, in order.
    static void expectBlock (int b, juce::StringArray& tokens)
    {
        tokens.add ("v" + juce::String (valueOf (b)));
        if (choosesProgram (b))
            tokens.addArray ({ "bank" + juce::String (locationOf (b).bank), "program" + juce::String (locationOf (b).program) });
        tokens.addArray ({ "on" + juce::String (noteOf (b)), "off" + juce::String (noteOf (b)) });
    }

    static juce::String tokenOf (const juce::MidiMessage& m)
    {
        if (m.isController() && m.getControllerNumber() == 38)
            return "v" + juce::String (m.getControllerValue());
        if (m.isController() && m.getControllerNumber() == 32)
            return "bank" + juce::String (m.getControllerValue());
        if (m.isProgramChange())
            return "program" + juce::String (m.getProgramChangeNumber());
        if (m.isNoteOn())
            return "on" + juce::String (m.getNoteNumber());
        if (m.isNoteOff())
            return "off" + juce::String (m.getNoteNumber());
        return {};
    }

    // Worker k plays its blocks from `from` up to `to`, each in its turn and no sooner than the
    // audio hardware would ask for it; waiting for the turn spins on the clock, which Linux reads
    // without a system call.
    void playTurns (int worker, int from, int to)
    {
        for (int b = from; b < to; ++b)
        {
            if (b % workers != worker)
                continue;
            while (next.load() != b) {}
            if (b == 0)
                startMs = juce::Time::getMillisecondCounterHiRes();
            while (juce::Time::getMillisecondCounterHiRes() < startMs + b * blockSize * 1000.0 / rate) {}
            runBlock (b);
            next = b + 1;
        }
    }

    // The blocks on `workers` threads taking turns, each thread's blocks after the warm-up counted
    // for system calls (where a sanitizer's runtime makes none of its own).
    std::vector<SystemCallCounter::Report> playOnWorkers()
    {
        next = 0;
        std::vector<SystemCallCounter::Report> reports (workers);
        std::vector<std::thread> pool;
        for (int k = 0; k < workers; ++k)
            pool.emplace_back ([this, k, &reports]
            {
                const auto warmUp = [this, k] { playTurns (k, 0, warmUpBlocks); };
                const auto counted = [this, k] { playTurns (k, warmUpBlocks, warmUpBlocks + countedBlocks); };
                if (! SystemCallCounter::countsOnlyTheWork())
                {
                    warmUp();
                    counted();
                    return;
                }
                reports[(size_t) k] = SystemCallCounter::run (warmUp, counted);
            });
        for (auto& worker : pool)
            worker.join();
        return reports;
    }

    // What reached the instrument up to a marker the main thread plays after the workers' blocks,
    // once what waited for the engine's lock behind a program change has left.
    juce::StringArray receivedTokens (int lastValue)
    {
        const auto settled = [&]
        {
            const EngineLock::ScopedLockType sl (engine().lock);
            return engine().programBank.getEditBufferByte (parameter) == lastValue;
        };
        for (int wait = 0; wait < 5000 && ! settled(); ++wait)
        {
            midi.clear();
            processor->processBlock (audio, midi);
            juce::Thread::sleep (1);
        }
        midi.clear();
        midi.addEvent (SimulatedInstrument::marker(), 0);
        processor->processBlock (audio, midi);
        juce::StringArray tokens;
        for (const auto& r : instrument.receivedBeforeMarker (10000).value_or (std::vector<SimulatedInstrument::Received> {}))
            tokens.add (tokenOf (r.message));
        tokens.removeEmptyStrings();
        return tokens;
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<TavrinAudioProcessor> processor;
    int parameter = 0;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
    std::atomic<int> next { 0 };
    std::atomic<double> startMs { 0.0 };
};
}

TEST_F (WorkerThreadsTest, EveryWorkerPlaysWithoutSystemCallsAndKeepsTheHostsOrder)
{
    parameter = engine().nrpnMap.parameterOfNrpn (18);
    ASSERT_TRUE (engine().ports->outputOpen);
    for (const int latencyMs : { 0, 30, 250 })
    {
        setLatency (latencyMs);
        instrument.clearReceived();
        const auto reports = playOnWorkers();
        for (int k = 0; k < workers; ++k)
        {
            if (! SystemCallCounter::countsOnlyTheWork())
                break;
            ASSERT_TRUE (reports[(size_t) k].filtered) << reports[(size_t) k].failure;
            EXPECT_EQ (reports[(size_t) k].calls, 0) << latencyMs << " ms, worker " << k << ": " << reports[(size_t) k].describe();
        }

        juce::StringArray expected;
        for (int b = workers; b < warmUpBlocks + countedBlocks; ++b)
            expectBlock (b, expected);
        const auto received = receivedTokens (valueOf (warmUpBlocks + countedBlocks - 1));
        // Program changes keep their place among the notes, and the values their own order. (A
        // value's place among the notes of its block moves when another thread holds the
        // engine's lock at a program change: then everything waits and leaves together.)
        for (const auto isValue : { false, true })
        {
            const auto ofKind = [isValue] (const juce::StringArray& tokens)
            {
                juce::StringArray kept;
                for (const auto& t : tokens)
                    if (t.startsWith ("v") == isValue)
                        kept.add (t);
                return kept;
            };
            const auto heard = ofKind (received), played = ofKind (expected);
            int firstDifference = 0;
            while (firstDifference < played.size() && heard[firstDifference] == played[firstDifference])
                ++firstDifference;
            EXPECT_EQ (heard.size(), played.size()) << latencyMs << " ms";
            EXPECT_EQ (firstDifference, played.size())
                << latencyMs << " ms: from token " << firstDifference << " the instrument heard\n  "
                << heard.joinIntoString (" ", firstDifference, 12) << "\nwhere the host played\n  "
                << played.joinIntoString (" ", firstDifference, 12);
        }
        int lastChoice = warmUpBlocks + countedBlocks - 1;
        while (! choosesProgram (lastChoice))
            --lastChoice;
        EXPECT_EQ (engine().getProgramLocation().index(), locationOf (lastChoice).index()) << latencyMs << " ms";
    }
}

// A VST2 host may call automation on one worker while another plays a block: the automation
// finds the audio side taken and goes the other threads' way, and both keep every message.
TEST_F (WorkerThreadsTest, AutomationOnOneWorkerWhileAnotherPlaysLosesNothing)
{
    parameter = engine().nrpnMap.parameterOfNrpn (18);
    constexpr int blocks = 400, values = 400;
    std::atomic<int> stage { 0 };
    std::thread automation ([&]
    {
        juce::AudioBuffer<float> ownAudio (2, blockSize);
        juce::MidiBuffer ownMidi;
        processor->processBlock (ownAudio, ownMidi);  // a worker: it has played a block
        stage = 1;
        while (stage != 2) {}
        for (int v = 1; v <= values; ++v)
            engine().setParameter (parameter, v % 128);
    });
    std::thread player ([&]
    {
        while (stage != 1) {}
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, noteOf (b), (juce::uint8) 100), 8);
            midi.addEvent (juce::MidiMessage::noteOff (1, noteOf (b)), 40);
            processor->processBlock (audio, midi);
            stage = 2;
        }
    });
    player.join();
    automation.join();

    const auto received = receivedTokens (values % 128);
    int notes = 0;
    for (const auto& token : received)
        notes += token.startsWith ("on") || token.startsWith ("off") ? 1 : 0;
    EXPECT_EQ (notes, 2 * blocks);
    EXPECT_EQ (instrument.getEditBuffer()[parameter], values % 128);
    EXPECT_EQ (engine().getMessagesGivenUp(), 0u);
}
