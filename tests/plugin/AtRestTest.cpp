// Rule 3 (at rest): where the way to the instrument ends, changes or is switched off, the
// instrument is left at rest: no note sounding, every controller the host moved back at rest, and
// a running MIDI clock stopped. Here where the user unticks "THRU: Host -> MIDI Out Port" while
// the host plays, and where an offline render starts while the clock runs; judged by what the
// simulated instrument received, as an instrument that follows the MIDI standard plays it.
#include "tests/common/RollingPlayHead.h"
#include "tests/common/SoundingNotes.h"
#include "tests/plugin/WayFixture.h"

namespace
{
// What the instrument still plays after what it received, as "2 notes sounding, ch1 cc64=127
// bend=12000 pressure=90"; empty when it is at rest.
std::string leftPlaying (const std::vector<SimulatedInstrument::Received>& received)
{
    PerformanceState state;
    for (const auto& r : received)
        state.apply (r.message);
    juce::StringArray texts;
    if (const auto notes = state.sounding().size(); notes > 0)
        texts.add (juce::String ((int) notes) + " notes sounding");
    for (int channel = 1; channel <= 16; ++channel)
        if (const auto rest = state.channel (channel).restText(); ! rest.empty())
            texts.add ("ch" + juce::String (channel) + " " + rest);
    return texts.joinIntoString (", ").toStdString();
}

// The instrument's clock after what it received: running from Start or Continue to Stop.
struct ClockState
{
    bool running = false;
    int ticksSinceItRan = 0;

    explicit ClockState (const std::vector<SimulatedInstrument::Received>& received)
    {
        for (const auto& r : received)
        {
            if (r.message.isMidiStart() || r.message.isMidiContinue())
                running = true, ticksSinceItRan = 0;
            else if (r.message.isMidiStop())
                running = false;
            else if (r.message.isMidiClock() && running)
                ++ticksSinceItRan;
        }
    }
};
}

class AtRest : public WayFixture
{
protected:
    void TearDown() override
    {
        if (processor != nullptr)
            processor->setPlayHead (nullptr);
        WayFixture::TearDown();
    }

    // On a worker, blocks at the pace of the audio hardware until the condition holds; false when
    // it does not within the time given.
    bool playInRealTimeUntil (const std::function<void()>& play, const std::function<bool()>& condition, int timeoutMs)
    {
        bool held = false;
        onWorker ([&]
        {
            const auto startMs = juce::Time::getMillisecondCounterHiRes();
            const auto blockMs = 1000.0 * blockSize / audioRate;
            for (int b = 0; ! (held = condition()) && b * blockMs < timeoutMs; ++b)
            {
                while (juce::Time::getMillisecondCounterHiRes() < startMs + b * blockMs)
                    juce::Thread::sleep (1);
                play();
            }
        });
        return held;
    }

    RollingPlayHead head { 120.0, audioRate };
};

// The host plays two notes with the sustain pedal down, the wheel bent and pressure applied, and
// the user unticks the option while it plays on; the host then sends its note-offs, or not. With a
// latency, all it played still waits for its time when the option goes.
TEST_F (AtRest, UntickingHostThruWhileTheHostPlaysLeavesTheInstrumentAtRest)
{
    const struct { int latencyMs; bool hostSendsNoteOffs; } cases[] { { 0, true }, { 0, false }, { 250, true }, { 250, false } };
    for (const auto& c : cases)
    {
        const auto name = std::to_string (c.latencyMs) + " ms, " + (c.hostSendsNoteOffs ? "the host sends its note-offs" : "the host sends no note-offs");
        SCOPED_TRACE (name);
        auto& p = prepare (c.latencyMs);
        juce::MidiBuffer playing, ending;
        playing.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        playing.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        playing.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 10);
        playing.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 20);
        playing.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 30);
        onWorker ([&] { playBlock (playing); });
        if (c.latencyMs == 0)
        {
            ASSERT_TRUE (way::outputDeliversEverything (p, 10000));
        }

        way::setHostThru (p, false);
        if (c.hostSendsNoteOffs)
        {
            ending.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            ending.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
        }
        onWorker ([&]
        {
            playBlock (ending);
            playBlock();
        });
        ASSERT_TRUE (way::outputDeliversEverything (p, 10000));
        eventually ([&] { return leftPlaying (instrument.getReceived()).empty(); }, 3000);
        EXPECT_EQ (leftPlaying (instrument.getReceived()), "") << "rule 3 (at rest): the instrument plays on after THRU: Host -> MIDI Out Port was unticked (" << name << ")";
    }
}

// The transport rolls with the clock option on, and the host starts an offline render: the
// instrument's clock, which cannot follow a render, is stopped, not left running without ticks.
TEST_F (AtRest, AnOfflineRenderThatStartsWhileTheClockRunsStopsTheInstrumentsClock)
{
    auto& p = prepare (0);
    way::setClockOption (p, true);
    p.prepareToPlay (audioRate, blockSize);  // where the ticks take up the option
    p.setPlayHead (&head);
    const auto rolling = [this]
    {
        playBlock();
        head.samplesPlayed += blockSize;
    };
    ASSERT_TRUE (playInRealTimeUntil (rolling, [&] { return ClockState (instrument.getReceived()).ticksSinceItRan > 0; }, 5000))
        << "the instrument's clock never ran";

    p.setNonRealtime (true);
    onWorker ([&]
    {
        for (int b = 0; b < 50; ++b)
            rolling();
    });
    ASSERT_TRUE (way::outputDeliversEverything (p, 10000));
    eventually ([&] { return ! ClockState (instrument.getReceived()).running; }, 2000);
    const ClockState clock (instrument.getReceived());
    EXPECT_FALSE (clock.running) << "rule 3 (at rest): a render began while the clock ran, and the instrument's clock still runs, "
                                 << clock.ticksSinceItRan << " ticks since it was started or continued, none to come while the host renders";
}
