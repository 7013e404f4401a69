// A host that renders offline calls its blocks far faster than real time, and the instrument
// cannot be recorded that fast. While the render runs no note and no clock reaches it, the notes
// sounding when it begins are ended, the automation still arrives, and real-time playing
// afterwards is as before.
#include "tests/common/RollingPlayHead.h"
#include "tests/plugin/ProcessorTestSupport.h"
#include "tests/timeline/HandOverLog.h"
#include <thread>

namespace
{
class OfflineRender : public ProcessorFixture
{
protected:
    static constexpr double audioRate = 44100.0;
    static constexpr int blockSize = 512;
    static constexpr int latencyMs = 250;
    static constexpr int renderBlocks = (int) (3 * audioRate / blockSize);  // a three-second bounce
    static constexpr double blockMs = 1000.0 * blockSize / audioRate;

    TavrinAudioProcessor& prepare()
    {
        connectInstrument();
        auto& p = start();
        engine().clockEnabled = true;
        engine().programChangeAutomation = true;
        setLatency (latencyMs);
        p.setRateAndBufferSizeDetails (audioRate, blockSize);
        p.prepareToPlay (audioRate, blockSize);
        p.setPlayHead (&head);
        return p;
    }

    void play (juce::MidiBuffer block)
    {
        processor->processBlock (audio, block);
        if (head.playing)
            head.samplesPlayed += blockSize;
    }

    void playNote (int note, int position)
    {
        juce::MidiBuffer block;
        block.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
        play (block);
    }

    // The bounce, on the host's render thread: before each block the automation of the parameter,
    // and once a program change; in each block a note and the transport rolling.
    void render (int parameter, ProgramLocation chosen)
    {
        std::thread renderThread ([&]
        {
            // A worker's automation takes the audio side's way once the worker has played a block.
            play ({});
            renderBeganMs = juce::Time::getMillisecondCounterHiRes();
            for (int b = 0; b < renderBlocks; ++b)
            {
                if (b == renderBlocks / 3)
                    engine().setParameter (PARAM_PROGRAM_NUMBER, chosen.index());
                engine().setParameter (parameter, lastValue (b));
                juce::MidiBuffer block;
                block.addEvent (juce::MidiMessage::noteOn (1, 70 + b % 20, (juce::uint8) 100), 0);
                block.addEvent (juce::MidiMessage::noteOff (1, 70 + b % 20), 256);
                play (block);
            }
        });
        renderThread.join();
    }

    static int lastValue (int b) { return 1 + b % 120; }

    // Blocks at the pace of the audio hardware, from now on.
    void playInRealTime (std::vector<juce::MidiBuffer> blocks)
    {
        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            while (juce::Time::getMillisecondCounterHiRes() < startMs + (double) b * blockMs)
                juce::Thread::sleep (1);
            play (blocks[b]);
        }
    }

    // Empty blocks at the pace of the audio hardware until the condition holds (false when it
    // does not within five seconds).
    bool playInRealTimeUntil (const std::function<bool()>& condition)
    {
        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        for (int b = 0; ! condition(); ++b)
        {
            if (b * blockMs > 5000.0)
                return false;
            while (juce::Time::getMillisecondCounterHiRes() < startMs + b * blockMs)
                juce::Thread::sleep (1);
            play ({});
        }
        return true;
    }

    RollingPlayHead head { 120.0, audioRate };
    juce::AudioBuffer<float> audio { 2, blockSize };
    double renderBeganMs = 0.0;  // when the render's first block had asked for the sounding notes to end
};
}

TEST_F (OfflineRender, SendsNoNoteOrClockEndsTheSoundingNotesAndKeepsTheAutomation)
{
    auto& p = prepare();
    const auto parameter = engine().nrpnMap.parameterOfNrpn (18);
    const ProgramLocation chosen { (engine().getProgramLocation().bank + 1) % 4, 17 };

    playNote (60, 100);
    ASSERT_TRUE (engine().getOutput().waitUntilDelivered (5000));
    ASSERT_TRUE (eventually ([&] { for (auto& r : instrument.getReceived()) if (r.message.isNoteOn()) return true; return false; }));
    instrument.clearReceived();
    // Due a quarter of a second after the render has begun: no sooner than the latency and its
    // sample after the block was called.
    const auto secondNoteDueMs = juce::Time::getMillisecondCounterHiRes() + latencyMs + 500 * 1000.0 / audioRate;
    playNote (62, 500);

    p.setNonRealtime (true);
    render (parameter, chosen);
    p.setNonRealtime (false);
    // On a machine too busy to begin the render before the note is due, the note sounds first and
    // the render's start ends it. A request made before the note is due always keeps it back.
    const bool renderBeganBeforeTheNote = renderBeganMs < secondNoteDueMs;
    // What waited behind the program change while another thread held the engine's lock leaves
    // with the first block that finds it free; the transport has stopped.
    head.playing = false;
    ASSERT_TRUE (playInRealTimeUntil ([&] { return editByte (parameter) == lastValue (renderBlocks - 1); }));
    ASSERT_TRUE (engine().getOutput().waitUntilDelivered (5000));

    int ticks = 0, noteOns = 0;
    bool secondNoteSounded = false;
    juce::StringArray endings;
    for (auto& r : instrument.getReceived())
    {
        ticks += r.message.isMidiClock() ? 1 : 0;
        secondNoteSounded |= r.message.isNoteOn() && r.message.getNoteNumber() == 62;
        noteOns += r.message.isNoteOn() && r.message.getNoteNumber() != 62 ? 1 : 0;
        if (r.message.isNoteOff() || r.message.isAllNotesOff())
            endings.add (r.message.getDescription());
    }
    EXPECT_EQ (noteOns, 0) << "notes went to the instrument while the host rendered";
    if (renderBeganBeforeTheNote)
        EXPECT_FALSE (secondNoteSounded) << "a note due after the render began reached the instrument";
    // At most the tick of the last real-time block, handed over before the render began.
    EXPECT_LE (ticks, 1);
    EXPECT_EQ (endings.joinIntoString (", "), secondNoteSounded ? "Note off C3 Velocity 0 Channel 1, Note off D3 Velocity 0 Channel 1, All notes off Channel 1"
                                                                : "Note off C3 Velocity 0 Channel 1, All notes off Channel 1");
    EXPECT_EQ (instrument.getCurrentBank(), chosen.bank);
    EXPECT_EQ (instrument.getCurrentProgram(), chosen.program);
    EXPECT_EQ (instrument.getEditBuffer()[parameter], lastValue (renderBlocks - 1));

    // Real time again: a note of 100 ms over nine blocks, due a latency after it was played. Its
    // length is checked in the due times handed to the output, which no busy machine moves.
    instrument.clearReceived();
    HandOverLog handOvers;
    handOvers.realClock = true;
    engine().setProbe (&handOvers);
    std::vector<juce::MidiBuffer> blocks (10);
    blocks[0].addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    blocks[8].addEvent (juce::MidiMessage::noteOff (1, 64), 300);
    blocks[9].addEvent (SimulatedInstrument::marker(), 0);
    const auto playedMs = juce::Time::getMillisecondCounterHiRes();
    playInRealTime (blocks);
    const auto received = instrument.receivedBeforeMarker (10000).value_or (std::vector<SimulatedInstrument::Received> {});
    std::vector<SimulatedInstrument::Received> notes;
    for (auto& r : received)
        if (r.message.isNoteOnOrOff())
            notes.push_back (r);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_LT (notes[0].sentMs - playedMs, latencyMs + 100.0) << "real-time playing waits behind the render";
    engine().setProbe (nullptr);
    const auto handed = handOvers.inDueOrder ([] (const juce::MidiMessage& m) { return m.isNoteOnOrOff() && m.getNoteNumber() == 64; });
    ASSERT_EQ (handed.size(), 2u);
    // Late blocks draw the timeline by at most its small step each.
    EXPECT_NEAR (handed[1].dueMs - handed[0].dueMs, (8 * blockSize + 300) * 1000.0 / audioRate,
                 8 * blockMs * AudioBlockTimeline::catchUpPerBlock + 1.0e-6);
    p.setPlayHead (nullptr);
}
