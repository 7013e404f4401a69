// With the editor open, what a host does on its audio thread (notes, controllers, Bank Select,
// Program Change, automation with the read the plug-in wrappers make before every write)
// allocates nothing, never wakes the message thread through JUCE's message queue, and never
// waits for the engine's locks; the panel still shows what happened, collected on its own.
#include "editor/EditorPanel.h"
#include "editor/MainComp.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/common/RollingPlayHead.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/realtime/AllocationCounter.h"
#include "tests/common/LockHolder.h"
#include <gtest/gtest.h>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
constexpr int warmUpBlocks = 8, countedBlocks = 300;
constexpr int automatedPerBlock = 16, eventsPerBlock = 128;
constexpr int slider1Index = 874, latch1Index = 877;

class EditorOpenAudioThreadTest : public ::testing::Test
{
protected:
    EditorOpenAudioThreadTest()
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
        processor = std::make_unique<TavrinAudioProcessor>();
        processor->midiState.programChangeAutomation = true;
        processor->setPlayHead (&head);
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        midi.ensureSize (AllocationCounter::wrapperMidiBytes);
        editor.reset (dynamic_cast<TavrinAudioProcessorEditor*> (processor->createEditor()));
    }

    ~EditorOpenAudioThreadTest() override
    {
        editor.reset();
        processor.reset();
    }

    MainComp& panel() { return editor->getMainPanel(); }

    // The first latch of the panel shows the host's last value, from its code or, when codes
    // were lost while the panel was held up, from the engine.
    bool panelCatchesUp()
    {
        auto& latch = *panel().editorPanel->sections[GroupClass::SECTION_SLIDERS]->controls[0];
        const int last = (warmUpBlocks + countedBlocks - 1) % 2;
        return processor->midiState.latch1Value == last
            && runMessagesUntil ([&] { return latch.getShownValue() == last; }, 5000);
    }

    // Hosts read a parameter and write it only when the value differs (JUCE's VST2 and VST3
    // wrappers do so for every automation point).
    void automate (int hostIndex, float value)
    {
        if (processor->getParameter (hostIndex) != value)
            processor->setParameter (hostIndex, value);
    }

    void runBlock (int b)
    {
        for (int i = 0; i < automatedPerBlock - 2; ++i)
            automate ((b * automatedPerBlock + i * 61) % 873, (float) ((b + i) % 8) / 8.0f);
        automate (slider1Index, (float) (b % 128) / 127.0f);
        automate (latch1Index, (float) (b % 2));

        midi.clear();
        for (int i = 0; i < eventsPerBlock - 4; ++i)
        {
            const auto note = 36 + (b + i) % 48;
            midi.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 90)
                                      : juce::MidiMessage::noteOff (1, note), i / 2);
        }
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, b % 128), 62);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b % 128), 62);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 32, b % 4), 63);
        midi.addEvent (juce::MidiMessage::programChange (1, b % 99), 63);
        processor->processBlock (audio, midi);
        head.samplesPlayed += blockSize;
    }

    // The blocks on a thread of their own, as the host's audio thread; counted after a warm-up.
    // The thread is the audio thread from its first block on, before its first automation.
    void playOnAudioThread()
    {
        std::thread audioThread ([this]
        {
            midi.clear();
            processor->processBlock (audio, midi);
            AllocationCounter::countBlocksAfterWarmUp (warmUpBlocks, countedBlocks, [this] (int b) { runBlock (b); });
            finished = true;
        });
        while (! finished)
            whileAudioRuns();
        audioThread.join();
    }

    // Empty blocks at about the host's pace until the condition holds (false when it does not
    // within five seconds), counting the messages they bring the host.
    bool playEmptyBlocksUntil (const std::function<bool()>& condition, int& messagesForHost)
    {
        const auto endMs = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > endMs)
                return false;
            midi.clear();
            processor->processBlock (audio, midi);
            messagesForHost += midi.getNumEvents();
            head.samplesPlayed += blockSize;
            juce::Thread::sleep (1);
        }
        return true;
    }

    std::function<void()> whileAudioRuns = [] { juce::Thread::yield(); };
    std::atomic<bool> finished { false };

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<TavrinAudioProcessor> processor;
    std::unique_ptr<TavrinAudioProcessorEditor> editor;
    RollingPlayHead head { 120.0, rate };
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
};
}

// The message thread and the MIDI input thread hold the engine's lock and the to-host queue's
// lock across slow work; every block finishes while both are still held.
TEST_F (EditorOpenAudioThreadTest, BlocksFinishWhileOtherThreadsHoldTheEngineLocks)
{
    for (int i = 0; i < 8; ++i)
        processor->midiState.queueMessage (juce::MidiMessage::controllerEvent (2, 74, i));
    AllocationCounter::reset();
    {
        LockHolder messageThread (processor->midiState.lock);
        LockHolder midiInputThread (processor->midiState.hostQueueLock);
        playOnAudioThread();
        EXPECT_TRUE (messageThread.releaseInTime()) << "a block waited for the engine's lock";
        EXPECT_TRUE (midiInputThread.releaseInTime()) << "a block waited for the to-host queue";
    }
    EXPECT_EQ (AllocationCounter::heapCalls.load(), 0);
    EXPECT_EQ (AllocationCounter::writeCalls.load(), 0);

    // What waited for the locks is applied by the first block that finds them free. That need
    // not be the next one: the bank store's thread, which waited for the engine's lock as well,
    // may take it first for its copy of the banks. The panel, whose thread was held up all the
    // while, lost codes to the full queue and shows the engine's state instead.
    const int last = warmUpBlocks + countedBlocks - 1;
    const ProgramLocation lastChosen { last % 4, last % 99 };
    int messagesForHost = 0;
    EXPECT_TRUE (playEmptyBlocksUntil ([&]
    {
        return processor->midiState.getProgramLocation().index() == lastChosen.index() && messagesForHost > 0;
    }, messagesForHost)) << "the host's last program choice was lost";
    EXPECT_EQ (messagesForHost, 8) << "the messages for the host come with one block";
    EXPECT_TRUE (panelCatchesUp());
}

// The message thread refreshes the whole panel over and over, holding the engine's lock each
// time, and collects the engine's codes at display rate, while the host plays.
TEST_F (EditorOpenAudioThreadTest, NothingAllocatedOrPostedWhileThePanelRefreshes)
{
    AllocationCounter::reset();
    whileAudioRuns = [this]
    {
        panel().editorPanel->refreshAll();
        juce::dispatchNextMessageOnSystemQueue (true);
    };
    playOnAudioThread();
    EXPECT_EQ (AllocationCounter::heapCalls.load(), 0);
    EXPECT_EQ (AllocationCounter::writeCalls.load(), 0);

    EXPECT_TRUE (panelCatchesUp());
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
