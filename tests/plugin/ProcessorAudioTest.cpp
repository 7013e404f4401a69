#include "tests/common/RollingPlayHead.h"
#include "tests/plugin/ProcessorTestSupport.h"

using namespace EventCodes;

namespace
{
constexpr double audioRate = 44100.0;
constexpr int audioBlockSize = 512;

int countStatus (const std::vector<SimulatedInstrument::Received>& received, juce::uint8 status)
{
    return (int) std::count_if (received.begin(), received.end(),
                                [status] (const auto& r) { return r.message.getRawData()[0] == status; });
}
}

class ProcessorAudioTest : public ProcessorFixture
{
protected:
    TavrinAudioProcessor& prepare (bool clockOption = false)
    {
        auto& p = start();
        engine().clockEnabled = clockOption;
        p.setRateAndBufferSizeDetails (audioRate, audioBlockSize);
        p.prepareToPlay (audioRate, audioBlockSize);
        return p;
    }

    void runBlocks (TavrinAudioProcessor& p, int count, RollingPlayHead* head = nullptr)
    {
        juce::AudioBuffer<float> audio (2, audioBlockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            audio.clear();
            p.processBlock (audio, midi);
            if (head != nullptr && head->playing)
                head->samplesPlayed += audioBlockSize;
        }
    }
};

TEST_F (ProcessorAudioTest, AudioPassesAndHostMidiIsReplacedByTheToHostQueue)
{
    auto& p = prepare();
    juce::AudioBuffer<float> audio (2, audioBlockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audioBlockSize; ++i)
            audio.setSample (ch, i, std::sin ((float) i * 0.01f + (float) ch));
    const juce::AudioBuffer<float> original (audio);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 20);
    engine().queueMessage (juce::MidiMessage::controllerEvent (3, 74, 33));

    p.processBlock (audio, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audioBlockSize; ++i)
            ASSERT_EQ (audio.getSample (ch, i), original.getSample (ch, i));
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto out = (*midi.begin()).getMessage();
    EXPECT_TRUE (out.isControllerOfType (74));
    EXPECT_EQ (out.getChannel(), 3);
    EXPECT_EQ ((*midi.begin()).samplePosition, 0);
}

TEST_F (ProcessorAudioTest, HostNotesReachTheInstrumentAndThePanel)
{
    connectInstrument();
    auto& p = prepare();
    EventRecorder panel (engine());
    instrument.clearReceived();

    juce::AudioBuffer<float> audio (2, audioBlockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (audio, midi);

    ASSERT_TRUE (instrument.waitForReceived (1, 2000));
    EXPECT_TRUE (instrument.getReceived()[0].message.isNoteOn());
    EXPECT_TRUE (panel.waitFor (noteOn (1, 60, 100)));
}

TEST_F (ProcessorAudioTest, ClockFollowsTheHostTransport)
{
    connectInstrument();
    auto& p = prepare (true);
    RollingPlayHead head (120.0, audioRate);
    p.setPlayHead (&head);
    instrument.clearReceived();

    // Two seconds at 120 bpm: four quarter notes, 96 clocks.
    const int blocks = (int) (2 * audioRate / audioBlockSize);
    runBlocks (p, blocks, &head);
    head.playing = false;
    runBlocks (p, 2, &head);
    p.setPlayHead (nullptr);

    instrument.waitForReceived (100, 3000);
    const auto received = instrument.getReceived();
    EXPECT_NEAR (countStatus (received, 0xF8), 96, 3);
    EXPECT_EQ (countStatus (received, 0xFB), 1);
    EXPECT_GE (countStatus (received, 0xFC), 1);
}

TEST_F (ProcessorAudioTest, ClockOptionOffSendsNoClock)
{
    connectInstrument();
    auto& p = prepare (false);
    RollingPlayHead head (120.0, audioRate);
    p.setPlayHead (&head);
    instrument.clearReceived();
    runBlocks (p, 100, &head);
    p.setPlayHead (nullptr);

    EXPECT_TRUE (sentUpToMarker().empty());
}

TEST_F (ProcessorAudioTest, SampleRateIndexFollowsTheRate)
{
    auto& p = start();
    const std::pair<int, int> rates[] = { { 44100, 0 }, { 48000, 1 }, { 88200, 2 }, { 96000, 3 }, { 176400, 4 }, { 192000, 5 }, { 22050, 0 } };
    for (auto [r, index] : rates)
    {
        p.updateSampleRate (r);
        EXPECT_EQ (engine().sampleRateIndex, index) << r;
        EXPECT_EQ (engine().sampleRate, (double) r);
    }
}

// Hosts put note-offs at the start of a block all the time (transport stop, live input, short
// notes). The blocks here follow each other at once, as a host's do when it catches up, so the
// note-off is handed over well before the note-on's place in time.
TEST_F (ProcessorAudioTest, ANoteOffAtTheStartOfABlockNeverOvertakesTheNoteOnBeforeIt)
{
    connectInstrument();
    auto& p = prepare();
    for (const int latencyMs : { 0, 30, 250 })
    {
        juce::Array<int> delays;
        delays.insertMultiple (0, latencyMs, 7);  // one for each sample rate
        engine().storeSyncSettings (0, delays);
        instrument.clearReceived();

        juce::AudioBuffer<float> audio (2, audioBlockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), audioBlockSize - 12);
        p.processBlock (audio, midi);
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        p.processBlock (audio, midi);

        const auto received = sentUpToMarker();
        ASSERT_EQ (received.size(), 2u) << latencyMs;
        EXPECT_TRUE (received[0].message.isNoteOn()) << latencyMs;
        EXPECT_TRUE (received[1].message.isNoteOff()) << latencyMs;
    }
}
