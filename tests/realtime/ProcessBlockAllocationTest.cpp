// processBlock must not allocate: every operator new of this program is counted while the
// counting thread runs a block. Replacing the global operators is why this test has a program
// of its own.
#include "engine/TavrinAudioProcessor.h"
#include "tests/common/RollingPlayHead.h"
#include "tests/common/SinkMidiBackend.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingThisThread = false;
std::atomic<int> allocations { 0 };

void* allocate (std::size_t size)
{
    if (countingThisThread)
        ++allocations;
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingThisThread)
        ++allocations;
    const auto a = (std::size_t) alignment;
    if (auto* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

class ProcessBlockAllocationTest : public ::testing::Test
{
protected:
    ProcessBlockAllocationTest()
    {
        processor = std::make_unique<TavrinAudioProcessor>();
        midi.ensureSize (8192);
    }

    void prepare (bool clock)
    {
        processor->midiState.clockEnabled = clock;
        processor->setPlayHead (clock ? &head : nullptr);
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    // Allocations made while processing `blocks` blocks, each with `hostEvents` host messages.
    int allocationsFor (int blocks, int hostEvents)
    {
        allocations = 0;
        for (int b = 0; b < blocks; ++b)
        {
            fillHostMidi (hostEvents);
            countingThisThread = true;
            processor->processBlock (audio, midi);
            countingThisThread = false;
            head.samplesPlayed += blockSize;
        }
        return allocations;
    }

    void fillHostMidi (int count)
    {
        midi.clear();
        for (int i = 0; i < count; ++i)
        {
            const auto note = 36 + i % 48;
            midi.addEvent (i % 3 == 0 ? juce::MidiMessage::controllerEvent (1, 7, i % 128)
                                      : juce::MidiMessage::noteOn (1, note, (juce::uint8) 90),
                           i * blockSize / juce::jmax (1, count));
        }
    }

    SinkMidiSetting setting;
    std::unique_ptr<TavrinAudioProcessor> processor;
    RollingPlayHead head { 133.0, rate };
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
};
}

TEST_F (ProcessBlockAllocationTest, CountsAllocationsAndTheOutputIsOpen)
{
    allocations = 0;
    countingThisThread = true;
    auto bytes = std::make_unique<juce::MemoryBlock> (100);
    countingThisThread = false;
    EXPECT_GE (allocations.load(), 1);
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
    allocations = 0;
    for (int b = 0; b < 100; ++b)
    {
        midi.clear();
        for (int i = 0; i < 16; ++i)
            processor->midiState.queueMessage (juce::MidiMessage::controllerEvent (2, 74, i));
        countingThisThread = true;
        processor->processBlock (audio, midi);
        countingThisThread = false;
        ASSERT_EQ (midi.getNumEvents(), 16);
    }
    EXPECT_EQ (allocations.load(), 0);
}
