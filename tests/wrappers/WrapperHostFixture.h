#pragma once

#include "engine/TavrinAudioProcessor.h"
#include "tests/common/LockHolder.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/realtime/AllocationCounter.h"
#include <gtest/gtest.h>
#include <thread>

/** The engine the plug-in wrappers of this program created last (see PluginEntry.cpp). */
TavrinAudioProcessor* lastCreatedProcessor();

/** What a host does around JUCE's VST2 and VST3 wrappers, compiled into this program as into the
    modules: the instrument on its port, and a run of audio blocks on a thread of their own while
    other threads hold the engine's locks, counted for heap and write() calls after a warm-up. */
class WrapperHostFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 64;
    static constexpr int warmUpBlocks = 8, countedBlocks = 300;
    static constexpr int automatedPerBlock = 16, notesPerBlock = 124;

    WrapperHostFixture()
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
    }

    // The host's automation of block b: parameters spread over the whole table, the first slider
    // and the first latch (whose writes reach the engine's program and its locks), as host index
    // and value.
    static std::pair<int, float> automationPoint (int b, int i)
    {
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

    // Plays the blocks while the message thread's and the MIDI input thread's locks are held, as
    // they are across slow work; every block must finish while both are still held, and make no
    // heap calls but those JUCE's wrapper makes itself in every block.
    void playWhileLocksAreHeld (TavrinAudioProcessor& engine, std::function<void (int)> runBlock,
                                int wrapperHeapCallsPerBlock = 0)
    {
        AllocationCounter::reset();
        LockHolder messageThread (engine.midiState.lock);
        LockHolder midiInputThread (engine.midiState.hostQueueLock);
        std::thread audioThread ([&] { AllocationCounter::countBlocksAfterWarmUp (warmUpBlocks, countedBlocks, runBlock); });
        audioThread.join();
        EXPECT_TRUE (messageThread.releaseInTime()) << "a block waited for the engine's lock";
        EXPECT_TRUE (midiInputThread.releaseInTime()) << "a block waited for the to-host queue";
        EXPECT_EQ (AllocationCounter::heapCalls.load(), wrapperHeapCallsPerBlock * countedBlocks)
            << "heap calls on the audio thread";
        EXPECT_EQ (AllocationCounter::writeCalls.load(), 0) << "message queue wake-ups from the audio thread";
    }

    // What waited for the locks reaches the engine with the next block, once they are free.
    void expectLastAutomationApplied (TavrinAudioProcessor& engine, std::function<void (int)> runBlock)
    {
        const int last = warmUpBlocks + countedBlocks - 1;
        runBlock (last);
        EXPECT_EQ (engine.midiState.latch1Value, last % 2);
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
};
