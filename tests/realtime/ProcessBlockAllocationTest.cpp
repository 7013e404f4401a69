// processBlock must not allocate: every heap call of this program is counted while the counting
// thread runs a block (see AllocationCounter).
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/RollingPlayHead.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/SinkMidiBackend.h"
#include "tests/realtime/AllocationCounter.h"
#include "tests/common/LockHolder.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlockSize = 256;

// A host's system-exclusive message of 300 bytes, for the non-commercial maker id the instrument
// ignores: longer than a juce::MidiMessage keeps without allocating.
juce::MidiMessage hostSysex()
{
    std::vector<juce::uint8> data (298, 0x21);
    data[0] = 0x7d;
    return juce::MidiMessage::createSysExMessage (data.data(), (int) data.size());
}

class ProcessBlockAllocationTest : public ::testing::Test
{
protected:
    ProcessBlockAllocationTest()
    {
        processor = std::make_unique<TavrinAudioProcessor>();
        midi.ensureSize (AllocationCounter::wrapperMidiBytes);
    }

    void prepare (bool clock)
    {
        processor->midiState.clockEnabled = clock;
        processor->setPlayHead (clock ? &head : nullptr);
        processor->setRateAndBufferSizeDetails (hostRate, hostBlockSize);
        processor->prepareToPlay (hostRate, hostBlockSize);
    }

    // Allocations made while processing `blocks` blocks, each with `hostEvents` host messages.
    int allocationsFor (int blocks, int hostEvents)
    {
        AllocationCounter::reset();
        for (int b = 0; b < blocks; ++b)
        {
            fillHostMidi (hostEvents);
            AllocationCounter::countThisThread (true);
            processor->processBlock (audio, midi);
            AllocationCounter::countThisThread (false);
            head.samplesPlayed += hostBlockSize;
        }
        return AllocationCounter::heapCalls;
    }

    void fillHostMidi (int count)
    {
        midi.clear();
        for (int i = 0; i < count; ++i)
        {
            const auto note = 36 + i % 48;
            midi.addEvent (i % 3 == 0 ? juce::MidiMessage::controllerEvent (1, 7, i % 128)
                                      : juce::MidiMessage::noteOn (1, note, (juce::uint8) 90),
                           i * hostBlockSize / juce::jmax (1, count));
        }
    }

    SinkMidiSetting setting;
    std::unique_ptr<TavrinAudioProcessor> processor;
    RollingPlayHead head { 133.0, hostRate };
    juce::AudioBuffer<float> audio { 2, hostBlockSize };
    juce::MidiBuffer midi;
};
}

TEST_F (ProcessBlockAllocationTest, CountsEveryKindOfHeapCallAndTheOutputIsOpen)
{
    const auto callsOf = [] (auto&& work)
    {
        AllocationCounter::reset();
        AllocationCounter::countThisThread (true);
        work();
        AllocationCounter::countThisThread (false);
        return AllocationCounter::heapCalls.load();
    };
    EXPECT_GE (callsOf ([] { auto bytes = std::make_unique<juce::MemoryBlock> (100); }), 2);
    // Kept in a volatile pointer, so that the compiler cannot drop the pair of calls.
    void* volatile block = nullptr;
    EXPECT_EQ (callsOf ([&] { block = std::malloc (16); std::free (block); }), 2);
    EXPECT_EQ (callsOf ([&] { block = std::calloc (4, 16); std::free (block); }), 2);
    // A sanitizer's hooks see a moving realloc as an allocation and a release: 3 calls, or 4.
    EXPECT_GE (callsOf ([&] { block = std::realloc (nullptr, 16); block = std::realloc (block, 4096); std::free (block); }), 3);
    ASSERT_TRUE (processor->midiState.ports->outputOpen);
}

TEST_F (ProcessBlockAllocationTest, NoAllocationPerBlockWithoutMidi)
{
    prepare (false);
    allocationsFor (4, 0);
    EXPECT_EQ (allocationsFor (200, 0), 0);
}

TEST_F (ProcessBlockAllocationTest, NoAllocationPerBlockWithHostMidi)
{
    prepare (false);
    allocationsFor (4, 128);
    EXPECT_EQ (allocationsFor (200, 128), 0);
}

TEST_F (ProcessBlockAllocationTest, NoAllocationPerBlockWithTheClockRunning)
{
    prepare (true);
    allocationsFor (4, 0);
    EXPECT_EQ (allocationsFor (400, 0), 0);
    EXPECT_EQ (allocationsFor (200, 128), 0);
}

TEST_F (ProcessBlockAllocationTest, MessagesForTheHostAreDeliveredWithoutAllocation)
{
    prepare (true);
    allocationsFor (4, 0);
    AllocationCounter::reset();
    for (int b = 0; b < 100; ++b)
    {
        midi.clear();
        for (int i = 0; i < 16; ++i)
            processor->midiState.queueMessage (juce::MidiMessage::controllerEvent (2, 74, i));
        AllocationCounter::countThisThread (true);
        processor->processBlock (audio, midi);
        AllocationCounter::countThisThread (false);
        ASSERT_EQ (midi.getNumEvents(), 16);
    }
    EXPECT_EQ (AllocationCounter::heapCalls.load(), 0);
}

// A host system-exclusive message in the block, and more for the host than the wrappers' buffer
// holds: nothing is allocated, and what does not fit this block comes with the next ones, all of
// it and in order.
TEST_F (ProcessBlockAllocationTest, NoAllocationWithHostSysexAndMoreForTheHostThanTheBufferHolds)
{
    constexpr int forHost = 400;  // 9 bytes each in a MidiBuffer: more than the room reserved
    const auto sysex = hostSysex();
    ASSERT_EQ (sysex.getRawDataSize(), 300);
    prepare (true);
    allocationsFor (4, 128);

    AllocationCounter::reset();
    for (int i = 0; i < forHost; ++i)
        processor->midiState.queueMessage (juce::MidiMessage::controllerEvent (2, 74, i % 128));
    std::vector<int> received;
    for (int b = 0; b < 50 && (int) received.size() < forHost; ++b)
    {
        fillHostMidi (100);
        midi.addEvent (sysex, 10);
        AllocationCounter::countThisThread (true);
        processor->processBlock (audio, midi);
        AllocationCounter::countThisThread (false);
        for (const auto event : midi)
            received.push_back (event.getMessage().getControllerValue());
        head.samplesPlayed += hostBlockSize;
    }
    EXPECT_EQ (AllocationCounter::heapCalls.load(), 0);
    ASSERT_EQ ((int) received.size(), forHost) << "messages for the host were lost";
    for (int i = 0; i < forHost; ++i)
        ASSERT_EQ (received[(size_t) i], i % 128) << "message " << i << " out of order";
}

//==============================================================================
// The shipped path end to end: host notes, controllers, Bank Select, Program Change,
// system-exclusive, clock and automation go through the port layer's queue and sender to a device
// that records them, while another thread holds the engine's lock as the message thread does when
// it saves banks.
namespace
{
class ShippedOutputPathTest : public ::testing::Test
{
protected:
    ShippedOutputPathTest()
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
        processor = std::make_unique<TavrinAudioProcessor>();
        processor->midiState.clockEnabled = true;
        processor->midiState.programChangeAutomation = true;
        processor->setPlayHead (&head);
        processor->setRateAndBufferSizeDetails (hostRate, hostBlockSize);
        processor->prepareToPlay (hostRate, hostBlockSize);
        midi.ensureSize (AllocationCounter::wrapperMidiBytes);
    }

    // One block of everything a host sends; automation between blocks, as hosts call it.
    void runBlock (int b)
    {
        midi.clear();
        for (int i = 0; i < 120; ++i)
            midi.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, 36 + i % 48, (juce::uint8) 90)
                                      : juce::MidiMessage::controllerEvent (1, 7, i), i * 2);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 32, 1 + b % 2), 250);
        midi.addEvent (juce::MidiMessage::programChange (1, 10 + b % 50), 251);
        midi.addEvent (sysex, 252);
        AllocationCounter::countThisThread (true);
        processor->setParameter (b % 800, (float) (b % 7) / 7.0f);
        processor->processBlock (audio, midi);
        AllocationCounter::countThisThread (false);
        head.samplesPlayed += hostBlockSize;
    }

    // Blocks from..to - 1 on a worker of the host's audio pool, as hosts play them: never on the
    // message thread, whose automation waits for the engine's lock.
    void runBlocksOnAWorker (int from, int to)
    {
        std::thread worker ([&] { for (int b = from; b < to; ++b) runBlock (b); });
        worker.join();
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<TavrinAudioProcessor> processor;
    RollingPlayHead head { 133.0, hostRate };
    juce::AudioBuffer<float> audio { 2, hostBlockSize };
    juce::MidiBuffer midi;
    const juce::MidiMessage sysex = hostSysex();
};

}

TEST_F (ShippedOutputPathTest, AllocatesNothingAndNeverWaitsForTheEngineLock)
{
    ASSERT_TRUE (processor->midiState.ports->outputOpen);
    runBlocksOnAWorker (0, 4);

    AllocationCounter::reset();
    {
        LockHolder messageThread (processor->midiState.lock);
        runBlocksOnAWorker (4, 200);
        EXPECT_TRUE (messageThread.releaseInTime());   // the blocks never waited for the lock
    }
    EXPECT_EQ (AllocationCounter::heapCalls.load(), 0);

    // The last Bank Select and Program Change waited for the lock and are applied by the next
    // block; the instrument receives them through the sender.
    midi.clear();
    processor->processBlock (audio, midi);
    const ProgramLocation last { 1 + 199 % 2, 10 + 199 % 50 };
    EXPECT_EQ (processor->midiState.getProgramLocation().index(), last.index());
    for (auto end = juce::Time::getMillisecondCounter() + 5000; juce::Time::getMillisecondCounter() < end;)
        if (instrument.getCurrentBank() == last.bank && instrument.getCurrentProgram() == last.program)
            break;
        else
            juce::Thread::sleep (1);
    EXPECT_EQ (instrument.getCurrentBank(), last.bank);
    EXPECT_EQ (instrument.getCurrentProgram(), last.program);

    int clockTicks = 0;
    for (auto& r : instrument.getReceived())
        clockTicks += r.message.getRawData()[0] == 0xf8 ? 1 : 0;
    EXPECT_GT (clockTicks, 0);
}
