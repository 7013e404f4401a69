// What the host sets is what it saves and restores, whichever thread sets it while another thread
// holds the engine's lock: the audio thread, which never waits and leaves the value to the next
// block, or any other thread, which waits for the lock.
#include "tests/plugin/ProcessorTestSupport.h"
#include "librarian/ProgramEdits.h"
#include "model/HostStateBlock.h"
#include "tests/common/LockHolder.h"
#include "tests/timeline/HandOverLog.h"
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr int level3Id = 10;  // "Level 3", 0-127
constexpr int maximum = 127;
constexpr int blockSize = 64;

enum class Caller { audioThread, otherThread };

const char* nameOf (Caller caller) { return caller == Caller::audioThread ? "the audio thread" : "another thread"; }

juce::uint8 byteAt (const juce::MemoryBlock& block, int offset) { return static_cast<const juce::uint8*> (block.getData())[offset]; }

// What replaces the edit buffer as a host does, given the states saved before.
using Replacer = std::function<void (TavrinAudioProcessor&, const juce::MemoryBlock& bankState, const juce::MemoryBlock& programState)>;
const std::pair<const char*, Replacer> replacers[] = {
    { "a bank state restored", [] (TavrinAudioProcessor& p, const juce::MemoryBlock& bank, const juce::MemoryBlock&)
      { p.setStateInformation (bank.getData(), (int) bank.getSize()); } },
    { "a program state restored", [] (TavrinAudioProcessor& p, const juce::MemoryBlock&, const juce::MemoryBlock& program)
      { p.setCurrentProgramStateInformation (program.getData(), (int) program.getSize()); } },
    { "the host's program chosen again", [] (TavrinAudioProcessor& p, const juce::MemoryBlock&, const juce::MemoryBlock&)
      { p.setCurrentProgram (4); } },
};
}

class ProcessorHostValuesTest : public ProcessorFixture
{
protected:
    // A new processor for each case, with a host program chosen.
    TavrinAudioProcessor& startWithAProgram()
    {
        TearDown();
        auto& p = start();
        p.setCurrentProgram (4);
        level3 = engine().hostParameterMap.hostIndexOfRow (level3Id);
        return p;
    }

    // A value for Level 3 that the edit buffer does not hold now.
    int otherValue() { return editByte (level3Id) == 100 ? 20 : 100; }

    void playBlock()
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (audio, midi);
    }

    // The host sets Level 3 from a thread of the given kind while another thread holds the engine's
    // lock. A thread counts as the audio thread once it has played a block; it must return while
    // the lock is still held. Another thread is given a while to try the lock before it is let go.
    void setWhileTheLockIsHeld (Caller caller, int value)
    {
        juce::WaitableEvent returned;
        LockHolder held (engine().lock);
        std::thread setter ([&]
        {
            if (caller == Caller::audioThread)
                playBlock();
            processor->setParameter (level3, (float) value / (float) maximum);
            returned.signal();
        });
        const bool returnedWhileHeld = returned.wait (caller == Caller::audioThread ? 5000 : 250);
        EXPECT_TRUE (held.releaseInTime());
        setter.join();
        if (caller == Caller::audioThread)
            EXPECT_TRUE (returnedWhileHeld) << "the audio thread waited for the engine's lock";
    }

    float hostValueOf (int value) const { return (float) value / (float) maximum; }

    bool playABlockWithTheLockFree() { return ProcessorFixture::playABlockWithTheLockFree ([this] { playBlock(); }); }

    int level3 = 0;
};

// Saved or compared with no audio block after the value was set: the value is there.
TEST_F (ProcessorHostValuesTest, WhatReadsTheWholeEditBufferFindsAValueSetWhileTheLockWasHeld)
{
    using Finds = std::function<bool (TavrinAudioProcessor&, int value)>;
    const std::pair<const char*, Finds> readers[] = {
        { "the bank state", [] (TavrinAudioProcessor& p, int value)
          {
              juce::MemoryBlock block;
              p.getStateInformation (block);
              return byteAt (block, HostStateBlock::bankTagSize + HostStateBlock::bankProgramsSize + level3Id) == value;
          } },
        { "the program state", [] (TavrinAudioProcessor& p, int value)
          {
              juce::MemoryBlock block;
              p.getCurrentProgramStateInformation (block);
              return byteAt (block, HostStateBlock::programTagSize + level3Id) == value;
          } },
        // The edit buffer held the stored program before: only the value can make them differ.
        { "the comparison with the stored program", [] (TavrinAudioProcessor& p, int) { return hasUnsavedEdits (p); } },
    };

    for (const auto caller : { Caller::audioThread, Caller::otherThread })
        for (const auto& [what, finds] : readers)
        {
            auto& p = startWithAProgram();
            ASSERT_FALSE (hasUnsavedEdits (p));
            const auto value = otherValue();
            setWhileTheLockIsHeld (caller, value);
            EXPECT_TRUE (finds (p, value)) << "set on " << nameOf (caller) << ", not found by " << what;
        }
}

// Whatever replaces the edit buffer after the host set a value replaces that value too: the host
// reads the restored value at once and after the blocks that follow. A value set after it applies.
TEST_F (ProcessorHostValuesTest, WhatReplacesTheEditBufferWinsOverAValueSetWhileTheLockWasHeld)
{
    for (const auto caller : { Caller::audioThread, Caller::otherThread })
        for (const auto& [what, replace] : replacers)
        {
            auto& p = startWithAProgram();
            const int saved = editByte (level3Id);
            juce::MemoryBlock bankState, programState;
            p.getStateInformation (bankState);
            p.getCurrentProgramStateInformation (programState);

            setWhileTheLockIsHeld (caller, otherValue());
            replace (p, bankState, programState);
            EXPECT_EQ (p.getParameter (level3), hostValueOf (saved)) << nameOf (caller) << ", then " << what << ": at once";
            for (int b = 0; b < 4; ++b)
                playBlock();
            EXPECT_EQ (p.getParameter (level3), hostValueOf (saved)) << nameOf (caller) << ", then " << what << ": after four blocks";
            EXPECT_EQ (editByte (level3Id), saved) << nameOf (caller) << ", then " << what;

            const auto later = otherValue();
            setWhileTheLockIsHeld (caller, later);
            EXPECT_EQ (p.getParameter (level3), hostValueOf (later)) << nameOf (caller) << ", set after " << what;
            juce::MemoryBlock block;
            p.getStateInformation (block);
            EXPECT_EQ (byteAt (block, HostStateBlock::bankTagSize + HostStateBlock::bankProgramsSize + level3Id), later)
                << nameOf (caller) << ", set after " << what << ": in the state";
        }
}

// A program change in the host's MIDI and the automation after it, while another thread holds
// the engine's lock: both reach the instrument at once, and the plug-in takes them in their order
// once the lock is free. Whatever replaces the edit buffer afterwards comes after them: the
// location stays where the host chose it, as on the instrument (rule 4), the edit buffer is the
// one the host put back, and the note played with them plays.
TEST_F (ProcessorHostValuesTest, WhatReplacesTheEditBufferComesAfterAHostProgramChangeTakenBeforeIt)
{
    connectInstrument();
    for (const auto& [what, replace] : replacers)
    {
        auto& p = startWithAProgram();
        instrument.clearReceived();
        const auto before = engine().getProgramLocation();
        const int saved = editByte (level3Id);
        juce::MemoryBlock bankState, programState;
        p.getStateInformation (bankState);
        p.getCurrentProgramStateInformation (programState);

        const auto automated = otherValue();
        const int chosen = (before.program + 5) % 99;
        {
            LockHolder held (engine().lock);
            std::thread worker ([&]
            {
                juce::AudioBuffer<float> audio (2, blockSize);
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::programChange (1, chosen), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1);
                processor->processBlock (audio, midi);
                processor->setParameter (level3, hostValueOf (automated));
            });
            worker.join();
            ASSERT_TRUE (held.releaseInTime());
        }
        replace (p, bankState, programState);
        playBlock();

        EXPECT_EQ (engine().getProgramLocation().index(), before.bank * 99 + chosen) << what;
        EXPECT_EQ (editByte (level3Id), saved) << what;
        EXPECT_EQ (p.getParameter (level3), hostValueOf (saved)) << what;
        EXPECT_TRUE (eventually ([&] { for (auto& r : instrument.getReceived()) if (r.message.isNoteOn()) return true; return false; }))
            << what << ": the note never reached the instrument";
        EXPECT_EQ (instrument.getCurrentProgram(), chosen) << what;
    }
}

// The host chooses a program and automates Level 3 behind it on its audio thread while another
// thread holds the engine's lock, so both wait; then it sets Level 3 again from the message
// thread. That newest value is the one that stays, in the plug-in and on the instrument, once
// what waited has been played on the program chosen.
TEST_F (ProcessorHostValuesTest, AValueSetFromTheMessageThreadStaysOverAnOlderOneThatWaited)
{
    connectInstrument();
    auto& p = startWithAProgram();
    const auto before = engine().getProgramLocation();
    const auto waited = otherValue(), newest = waited == 100 ? 30 : 110;
    const auto onWorker = [&] (const std::function<void()>& job) { std::thread worker (job); worker.join(); };
    {
        LockHolder held (engine().lock);
        onWorker ([&]
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::programChange (1, (before.program + 5) % 99), 0);
            processor->processBlock (audio, midi);
            processor->setParameter (level3, hostValueOf (waited));
        });
        ASSERT_TRUE (held.releaseInTime());
    }
    p.setParameter (level3, hostValueOf (newest));
    EXPECT_EQ (editByte (level3Id), newest) << "not in the state when the call returned";

    bool played = false;
    onWorker ([&] { played = playABlockWithTheLockFree(); });
    ASSERT_TRUE (played) << "another thread held the engine's lock for 5 s";
    EXPECT_EQ (engine().getProgramLocation().program, (before.program + 5) % 99);
    EXPECT_EQ (editByte (level3Id), newest);
    EXPECT_EQ (p.getParameter (level3), hostValueOf (newest));
    EXPECT_TRUE (eventually ([&] { return instrument.getEditBuffer()[level3Id] == newest; }))
        << "the instrument has " << (int) instrument.getEditBuffer()[level3Id];
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
