/*
 * Plays blocks through the plug-in as a host would and checks both ends: the buffers handed back
 * to the host, and what the simulated instrument receives. A test first connects the instrument if
 * it needs one, then prepares the processor at 44.1 kHz with blocks of 512 samples, and for clock
 * tests lends it a play head that the test itself moves on. Blocks follow each other without
 * pause, so what was played may still be on its way when the last call returns. Checks on the
 * instrument's side therefore wait for delivery before they read or count.
 */
#include "tests/common/RollingPlayHead.h"
#include "tests/plugin/ProcessorTestSupport.h"

using namespace EventCodes;

namespace
{
constexpr double audioRate = 44100.0;
constexpr int audioBlockSize = 512;

// Compares the whole status byte, channel included. System messages such as 0xF8 have no channel,
// so one value finds them all; a note-on would be counted on one channel only.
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
        // prepareToPlay does not itself store the rate and block size that JUCE's getSampleRate
        // and getBlockSize return, so they are set first, as a host wrapper does.
        p.setRateAndBufferSizeDetails (audioRate, audioBlockSize);
        p.prepareToPlay (audioRate, audioBlockSize);
        return p;
    }

    // The head moves on only after a block, so each block sees the position of its own first
    // sample. A stopped head stays where it is, which lets a test play blocks with the transport
    // at rest.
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
    // The value changes with the sample and the channel, so a shift, a gain or swapped channels
    // would all show.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audioBlockSize; ++i)
            audio.setSample (ch, i, std::sin ((float) i * 0.01f + (float) ch));
    // processBlock works in place, so the comparison needs a copy made beforehand.
    const juce::AudioBuffer<float> original (audio);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 20);
    // Channel 3 and controller 74 differ from both host events, so neither of those can be
    // mistaken for it.
    engine().queueMessage (juce::MidiMessage::controllerEvent (3, 74, 33));

    p.processBlock (audio, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audioBlockSize; ++i)
            ASSERT_EQ (audio.getSample (ch, i), original.getSample (ch, i));
    // Two events went in and one comes out. This has to be an ASSERT, because the lines below
    // dereference begin(), which an empty buffer does not allow.
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto out = (*midi.begin()).getMessage();
    EXPECT_TRUE (out.isControllerOfType (74));
    EXPECT_EQ (out.getChannel(), 3);
    EXPECT_EQ ((*midi.begin()).samplePosition, 0);
}

// Where the host's way to the instrument ends on a bypass, the instrument's way to the host goes
// on: what waits for the host is not swallowed, and reaches it with the next block played.
TEST_F (ProcessorAudioTest, WhatWaitsForTheHostOutlastsABypass)
{
    auto& p = prepare();
    engine().queueMessage (juce::MidiMessage::controllerEvent (3, 74, 33));
    juce::AudioBuffer<float> audio (2, audioBlockSize);
    juce::MidiBuffer midi;
    // Both calls share one buffer. Had the bypassed block taken the message out of the queue,
    // processBlock would have discarded it as host input and the count would be 0.
    p.processBlockBypassed (audio, midi);
    p.processBlock (audio, midi);
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isControllerOfType (74));
}

TEST_F (ProcessorAudioTest, HostNotesReachTheInstrumentAndThePanel)
{
    connectInstrument();
    auto& p = prepare();
    EventRecorder panel (engine());
    // Drops whatever connecting and starting sent, so that index 0 below is the note.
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
    // The two further blocks show the plug-in a stopped transport; without them it would have no
    // block in which to send the Stop.
    head.playing = false;
    runBlocks (p, 2, &head);
    // The processor keeps only a pointer, and the head is local to the test.
    p.setPlayHead (nullptr);

    instrument.waitForReceived (100, 3000);
    const auto received = instrument.getReceived();
    // 172 whole blocks are 88064 samples, or 1.997 s, which at 48 clocks a second gives 95.85; the
    // tolerance covers the rounding at both ends. 0xFB is Continue and 0xFC is Stop.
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
    // 100 blocks last 1.16 s, enough for about 55 clocks if the option were ignored.
    runBlocks (p, 100, &head);
    p.setPlayHead (nullptr);

    EXPECT_TRUE (sentUpToMarker().empty());
}

TEST_F (ProcessorAudioTest, SampleRateIndexFollowsTheRate)
{
    auto& p = start();
    // 22050 shares index 0 with 44100. Coming straight after 192000, it also shows that the index
    // returns from 5 and that the true rate is still kept.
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
        // The note-on sits at sample 500 and the note-off at sample 0 of the next block, just 12
        // samples or 0.27 ms later. With 250 ms of latency, both are handed over long before
        // either is due.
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

// The host bypasses the plug-in while a note sounds and the transport plays. The note ends and
// the clock stops; nothing the host plays while it bypasses reaches the instrument; when the
// bypass ends the clock starts again as after any stop: Song Position, then Continue, and ticks.
TEST_F (ProcessorAudioTest, BypassEndsTheNoteAndStopsTheClockAndLetsNothingThroughUntilItEnds)
{
    connectInstrument();
    auto& p = prepare (true);
    RollingPlayHead head (120.0, audioRate);
    p.setPlayHead (&head);
    // The head advances during bypassed blocks too, so the transport keeps rolling and only the
    // bypass can account for the Stop.
    const auto play = [&] (bool bypassed, std::initializer_list<juce::MidiMessage> messages = {})
    {
        juce::AudioBuffer<float> audio (2, audioBlockSize);
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        if (bypassed)
            p.processBlockBypassed (audio, midi);
        else
            p.processBlock (audio, midi);
        head.samplesPlayed += audioBlockSize;
    };
    // Everything the instrument received from index `from` on, once all that was sent has left.
    const auto receivedFrom = [&] (size_t from)
    {
        // An EXPECT, since gtest's ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE (engine().getOutput().waitUntilDelivered (10000));
        juce::StringArray texts;
        const auto received = instrument.getReceived();
        for (auto r = received.begin() + (std::ptrdiff_t) from; r < received.end(); ++r)
        {
            const auto& m = r->message;
            // All Notes Off is itself a controller message, so it must be tested before
            // isController or it would be listed as a cc.
            texts.add (m.isMidiClock() ? "clock" : m.isMidiStop() ? "stop" : m.isMidiContinue() ? "continue"
                     : m.isSongPositionPointer() ? "position" : m.isNoteOn() ? "on" + juce::String (m.getNoteNumber())
                     : m.isNoteOff() ? "off" + juce::String (m.getNoteNumber()) : m.isAllNotesOff() ? "allNotesOff"
                     : m.isController() ? "cc" + juce::String (m.getControllerNumber()) : "other");
        }
        return texts;
    };

    play (false, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    for (int i = 0; i < 20; ++i)
        play (false);
    const auto played = receivedFrom (0);
    ASSERT_TRUE (played.contains ("on60") && played.contains ("clock")) << played.joinIntoString (" ");

    for (int i = 0; i < 20; ++i)
        play (true, { juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), juce::MidiMessage::controllerEvent (1, 7, 90) });
    // There is one text for each message, so the size of the first list is the index of the first
    // message after it.
    auto bypassing = receivedFrom ((size_t) played.size());
    const auto context = bypassing.joinIntoString (" ");
    // indexOf gives -1 for a missing text, so this line alone would pass without any "off60"; the
    // full comparison below rules that out.
    EXPECT_LT (bypassing.indexOf ("off60"), bypassing.indexOf ("allNotesOff")) << context;
    EXPECT_EQ (bypassing.indexOf ("clock", false, juce::jmax (0, bypassing.indexOf ("stop"))), -1) << "ticks after the Stop: " << context;
    // The number of ticks before the Stop depends on timing, so they are removed. Sorting leaves
    // the order to the two checks above, while the exact text still demands one of each and no
    // "on62" or "cc7".
    bypassing.removeString ("clock");
    bypassing.sort (false);
    EXPECT_EQ (bypassing.joinIntoString (" "), "allNotesOff off60 position stop") << context;

    const auto beforeResuming = instrument.getReceived().size();
    for (int i = 0; i < 40; ++i)
        play (false);
    auto resumed = receivedFrom (beforeResuming);
    EXPECT_TRUE (resumed.contains ("clock")) << resumed.joinIntoString (" ");
    resumed.removeString ("clock");
    // Not sorted this time: the position must come before the Continue, and nothing but ticks may
    // accompany them.
    EXPECT_EQ (resumed.joinIntoString (" "), "position continue");
    p.setPlayHead (nullptr);
}
