#pragma once

#include "editor/EditorPanel.h"
#include "editor/MainComp.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/LockHolder.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/realtime/AllocationCounter.h"
#include "tests/realtime/SystemCallCounter.h"
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <thread>

/** The engine the plug-in wrappers of this program created last (see PluginEntry.cpp). */
TavrinAudioProcessor* lastCreatedProcessor();

/** What a host does around JUCE's VST2 and VST3 wrappers, compiled into this program as into the
    modules: the instrument on its port, and a run of audio blocks on a thread of their own, counted
    after a warm-up for heap and write() calls while other threads hold the engine's locks, or for
    every system call. */
class WrapperHostFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 64;
    static constexpr int warmUpBlocks = 8, countedBlocks = 300;
    static constexpr int automatedPerBlock = 16, notesPerBlock = 124, controllersPerBlock = 4;
    static constexpr int programIndex = 873, lastProgramLocation = 791;
    static constexpr int sysexBytes = 300, sysexPosition = 32;

    WrapperHostFixture()
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
        sysex.fill (0x11);
        sysex.front() = 0xf0;
        sysex[1] = 0x7d;  // for non-commercial use: the instrument ignores it
        sysex.back() = 0xf7;
    }

    // The engine as a host prepares it: program selection and the MIDI clock on, which reaches
    // the clock when the host prepares the plug-in.
    static void setUpEngine (TavrinAudioProcessor& engine)
    {
        engine.midiState.programChangeAutomation = true;
        engine.midiState.clockEnabled = true;
    }

    // The host's automation of block b: parameters spread over the whole table, the program, the
    // first slider and the first latch (whose writes reach the engine's program and its locks),
    // as host index and value.
    static std::pair<int, float> automationPoint (int b, int i)
    {
        if (i == automatedPerBlock - 3)
            return { programIndex, (float) ((b * 37) % (lastProgramLocation + 1)) / (float) lastProgramLocation };
        if (i == automatedPerBlock - 2)
            return { 874, (float) (b % 128) / 127.0f };
        if (i == automatedPerBlock - 1)
            return { 877, (float) (b % 2) };
        return { (b * automatedPerBlock + i * 61) % 873, (float) ((b + i) % 8) / 8.0f };
    }

    static juce::MidiMessage note (int b, int i)
    {
        const auto number = 36 + (b + i) % 48;
        return i % 2 == 0 ? juce::MidiMessage::noteOn (1, number, (juce::uint8) 90)
                          : juce::MidiMessage::noteOff (1, number);
    }

    // The controllers of block b after its notes: volume, modulation, and the host's Bank Select
    // and Program Change, with their sample positions.
    static std::array<std::pair<juce::MidiMessage, int>, controllersPerBlock> controllers (int b)
    {
        return { { { juce::MidiMessage::controllerEvent (1, 7, b % 128), 62 },
                   { juce::MidiMessage::controllerEvent (1, 1, b % 128), 62 },
                   { juce::MidiMessage::controllerEvent (1, 32, b % 4), 63 },
                   { juce::MidiMessage::programChange (1, b % 99), 63 } } };
    }

    // The host's system-exclusive message of block b, changed in place (a host hands over what it
    // holds, without allocating on its audio thread).
    const std::array<juce::uint8, sysexBytes>& hostSysex (int b)
    {
        sysex[2] = (juce::uint8) (b % 128);
        return sysex;
    }

    // A block with nothing in it, through the wrapper. The thread that plays it is the host's audio
    // thread from then on, as every thread that plays a block is.
    virtual void playEmptyBlock() = 0;

    // Plays the blocks while the message thread's and the MIDI input thread's locks are held, as
    // they are across slow work; every block must finish while both are still held, and make no
    // heap calls but those JUCE's wrapper makes itself in every block.
    void playWhileLocksAreHeld (TavrinAudioProcessor& engine, std::function<void (int)> runBlock,
                                int wrapperHeapCallsPerBlock = 0)
    {
        AllocationCounter::reset();
        LockHolder messageThread (engine.midiState.lock);
        LockHolder midiInputThread (engine.midiState.hostQueueLock);
        std::thread audioThread ([&]
        {
            playEmptyBlock();
            AllocationCounter::countBlocksAfterWarmUp (warmUpBlocks, countedBlocks, runBlock);
        });
        audioThread.join();
        EXPECT_TRUE (messageThread.releaseInTime()) << "a block waited for the engine's lock";
        EXPECT_TRUE (midiInputThread.releaseInTime()) << "a block waited for the to-host queue";
        EXPECT_EQ (AllocationCounter::heapCalls.load(), wrapperHeapCallsPerBlock * countedBlocks)
            << "heap calls on the audio thread";
        EXPECT_EQ (AllocationCounter::writeCalls.load(), 0) << "message queue wake-ups from the audio thread";
    }

    // An edit byte the host automates while the engine's locks are held, after every program
    // selection of the run, reaches the engine's edit buffer itself once the locks are free (with
    // the first block that finds them free: the bank store may take the engine's lock first).
    void expectDeferredAutomationApplied (TavrinAudioProcessor& engine, std::function<void (int, float)> automate)
    {
        const auto [hostIndex, id] = wideEditByte (engine);
        const auto maximum = engine.midiState.parameterTable.getMaximum (engine.midiState.parameterTable.rowOfParameter (id));
        // A value the host does not read now, so that it is written.
        const float value = engine.getParameter (hostIndex) == 0.5f ? 0.25f : 0.5f;
        const int expected = (int) std::nearbyint ((float) maximum * value);
        {
            LockHolder messageThread (engine.midiState.lock);
            LockHolder midiInputThread (engine.midiState.hostQueueLock);
            // A worker of the host's audio: it has played a block.
            std::thread audioThread ([&] { playEmptyBlock(); automate (hostIndex, value); });
            audioThread.join();
            EXPECT_TRUE (messageThread.releaseInTime()) << "the automation waited for the engine's lock";
            EXPECT_TRUE (midiInputThread.releaseInTime()) << "the automation waited for the to-host queue";
        }
        const auto editByte = [&]
        {
            const EngineLock::ScopedLockType sl (engine.midiState.lock);
            return (int) engine.midiState.programBank.getEditBufferByte (id);
        };
        const auto endMs = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (editByte() != expected && juce::Time::getMillisecondCounterHiRes() < endMs)
            playEmptyBlock();
        EXPECT_EQ (editByte(), expected) << "the automated byte of parameter " << id << " was lost";
    }

    // The first program parameter with a range wide enough that a lost byte cannot pass for the
    // automated one by chance: host index and parameter id.
    static std::pair<int, int> wideEditByte (TavrinAudioProcessor& engine)
    {
        const auto& table = engine.midiState.parameterTable;
        for (int h = 0; h < programIndex; ++h)
            if (const auto id = engine.midiState.hostParameterMap.parameterOfHostIndex (h);
                id < ProgramFormat::recordSize && table.getMaximum (table.rowOfParameter (id)) >= 100)
                return { h, id };
        ADD_FAILURE() << "no program parameter with a wide range";
        return { 0, engine.midiState.hostParameterMap.parameterOfHostIndex (0) };
    }

    //==============================================================================
    // Takes and lets go of the engine's lock at random on a thread of its own, as the panel's
    // timer and the bank store do while the host works.
    class LockChurn
    {
    public:
        explicit LockChurn (const EngineLock& l) : lock (l), thread ([this] { run(); }) {}

        ~LockChurn()
        {
            stop = true;
            thread.join();
        }

    private:
        void run()
        {
            juce::Random random (2);
            while (! stop)
            {
                {
                    const EngineLock::ScopedLockType sl (lock);
                    std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (1500)));
                }
                std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (300)));
            }
        }

        const EngineLock& lock;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    // What a host does with a plug-in's parameters and state, through one of the clients.
    struct HostCalls
    {
        std::function<float (int)> read;
        std::function<void (int, float)> write;
        std::function<std::vector<char>()> save;
        std::function<void (const std::vector<char>&)> restore;
    };

    // pluginval's state round trip, on the host's thread and run twice over, as pluginval is run
    // again and again: the state saved at the start, then for each parameter in turn a random
    // value written and the state restored, after which the host reads the value the state was
    // saved with. Another thread takes and lets go of the engine's lock meanwhile.
    void expectEveryValueRestored (TavrinAudioProcessor& engine, const std::vector<int>& parameters, const HostCalls& host)
    {
        constexpr size_t passes = 2;
        const auto saved = host.save();
        std::vector<float> before;
        for (const auto index : parameters)
            before.push_back (host.read (index));

        juce::StringArray notRestored;
        {
            LockChurn churn (engine.midiState.lock);
            juce::Random random (7);
            for (size_t n = 0; n < passes * parameters.size(); ++n)
            {
                const auto i = n % parameters.size();
                host.write (parameters[i], random.nextFloat());
                host.restore (saved);
                if (const auto after = host.read (parameters[i]); after != before[i])
                    notRestored.add ("parameter " + juce::String (parameters[i]) + ": " + juce::String (before[i]) + " saved, " + juce::String (after) + " read");
            }
        }
        EXPECT_TRUE (notRestored.isEmpty()) << notRestored.size() << " of " << passes * parameters.size() << " values not restored, the first: "
                                            << notRestored.joinIntoString ("; ").substring (0, 400);
    }

    // Host indices of the parameters a state holds: every one but the performance controls.
    static bool isInTheState (TavrinAudioProcessor& engine, int hostIndex)
    {
        const auto id = engine.midiState.hostParameterMap.parameterOfHostIndex (hostIndex);
        return id < PARAM_SLIDER_1 || id > PARAM_SLIDER_LATCH_2;
    }

    // Every lock of the engine that another thread can hold, each held by a thread of its own.
    struct EveryEngineLockHeld
    {
        explicit EveryEngineLockHeld (MidiCntrState& engine)
            : messageThread (engine.lock), midiInputThread (engine.hostQueueLock), listeners (engine.eventLock) {}

        bool releaseInTime()
        {
            const bool all[] = { messageThread.releaseInTime(), midiInputThread.releaseInTime(), listeners.releaseInTime() };
            return std::all_of (std::begin (all), std::end (all), [] (bool inTime) { return inTime; });
        }

        LockHolder<EngineLock> messageThread, midiInputThread;
        LockHolder<juce::CriticalSection> listeners;
    };

    //==============================================================================
    // The editor, opened as a host opens it; closed before the wrapper deletes the engine. JUCE's
    // clients run the message loop on a thread of their own, so this thread touches the editor
    // only while it holds the message thread.
    void openEditor (TavrinAudioProcessor& engine)
    {
        const juce::MessageManagerLock messageThread;
        editor.reset (dynamic_cast<TavrinAudioProcessorEditor*> (engine.createEditorIfNeeded()));
    }

    void closeEditor()
    {
        const juce::MessageManagerLock messageThread;
        editor.reset();
    }

    // The message thread's work while audio runs with the editor open: besides collecting the
    // engine's codes on its timer, the whole panel refreshed over and over, which holds the
    // engine's lock each time.
    void refreshThePanel()
    {
        const juce::MessageManagerLock messageThread;
        editor->getMainPanel().editorPanel->refreshAll();
    }

    // Plays the blocks on a thread of their own as the host's audio thread, with every system call
    // of the counted blocks counted, while this thread does `meanwhile` over and over. The counted
    // blocks come at the pace of the audio hardware, as from a host, so that the output's thread
    // sleeps between them as it does there; the audio thread spins on the clock meanwhile, which
    // Linux reads without a system call.
    SystemCallCounter::Report playCountingSystemCalls (const std::function<void (int)>& runBlock,
                                                       const std::function<void()>& meanwhile)
    {
        const auto playInTime = [&]
        {
            const auto startMs = juce::Time::getMillisecondCounterHiRes();
            for (int b = warmUpBlocks; b < warmUpBlocks + countedBlocks; ++b)
            {
                runBlock (b);
                const auto nextMs = startMs + (b - warmUpBlocks + 1) * blockSize * 1000.0 / rate;
                while (juce::Time::getMillisecondCounterHiRes() < nextMs) {}
            }
        };
        SystemCallCounter::Report report;
        std::atomic<bool> finished { false };
        const auto warmUp = [&]
        {
            playEmptyBlock();
            for (int b = 0; b < warmUpBlocks; ++b)
                runBlock (b);
        };
        std::thread host ([&]
        {
            report = SystemCallCounter::run (warmUp, playInTime);
            finished = true;
        });
        while (! finished)
            meanwhile();
        host.join();
        return report;
    }

    // Polls the condition until it holds (true) or the time is up (false). The message loop runs
    // on the clients' own thread, so this thread only waits.
    static bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto endMs = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > endMs)
                return false;
            juce::Thread::sleep (1);
        }
        return true;
    }

    // What the blocks sent reached the instrument through the output's thread: notes, the clock
    // and the host's system-exclusive message. meanwhile runs between two looks.
    bool instrumentReceivedTheBlocks (const std::function<void()>& meanwhile = [] {})
    {
        const auto received = [this] (auto&& isKind)
        {
            for (const auto& r : instrument.getReceived())
                if (isKind (r.message.getRawData()[0]))
                    return true;
            return false;
        };
        return waitUntil ([&]
        {
            meanwhile();
            return received ([] (int status) { return (status & 0xf0) == 0x90; })
                && received ([] (int status) { return status == 0xf8 || status == 0xfa || status == 0xfb; })
                && received ([] (int status) { return status == 0xf0; });
        }, 5000);
    }

    // With the editor open and the message thread refreshing it, the audio thread makes no system
    // call at all: no lock it waits for, no wake-up of another thread, no memory from the system.
    void expectNoSystemCallWithTheEditorOpen (TavrinAudioProcessor& engine, const std::function<void (int)>& runBlock)
    {
        openEditor (engine);
        const auto report = playCountingSystemCalls (runBlock, [this] { refreshThePanel(); });
        ASSERT_TRUE (report.filtered) << report.failure;
        EXPECT_EQ (report.calls, 0) << report.describe();
        EXPECT_TRUE (instrumentReceivedTheBlocks());
    }

    // The same while other threads hold every lock the engine has.
    void expectNoSystemCallWhileEveryLockIsHeld (TavrinAudioProcessor& engine, const std::function<void (int)>& runBlock)
    {
        openEditor (engine);
        SystemCallCounter::Report report;
        {
            EveryEngineLockHeld held (engine.midiState);
            report = playCountingSystemCalls (runBlock, [] { juce::Thread::yield(); });
            EXPECT_TRUE (held.releaseInTime()) << "a block waited for one of the engine's locks";
        }
        ASSERT_TRUE (report.filtered) << report.failure;
        EXPECT_EQ (report.calls, 0) << report.describe();
        // What waited behind the host's program change while the locks were held, the notes and the
        // clock after it, plays with the first block that finds them free.
        EXPECT_TRUE (instrumentReceivedTheBlocks ([this] { std::thread block ([this] { playEmptyBlock(); }); block.join(); }));
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<TavrinAudioProcessorEditor> editor;
    std::array<juce::uint8, sysexBytes> sysex {};
};
