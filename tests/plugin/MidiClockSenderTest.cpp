#include "engine/host/MidiClockSender.h"
#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;

struct Event
{
    juce::int64 sample;  // from the first block's start
    std::vector<juce::uint8> bytes;
};

/** Drives a MidiClockSender the way the processor does: block by block, each with the position
    the host reports for its first sample. */
class Transport
{
public:
    juce::AudioPlayHead::CurrentPositionInfo position;

    Transport() { position.resetToDefault(); }

    void play (double quarterNotes) { position.isPlaying = true; position.ppqPosition = startQuarter = quarterNotes; played = 0; }
    void stop (double quarterNotes) { position.isPlaying = false; position.ppqPosition = quarterNotes; }

    // Runs blocks of blockSize samples while the position advances with the tempo.
    void run (juce::int64 samples, int blockSize = 512)
    {
        for (juce::int64 done = 0; done < samples; done += blockSize)
        {
            const int n = (int) std::min<juce::int64> (blockSize, samples - done);
            block (n);
            if (position.isPlaying)
                advance (n);
        }
    }

    void block (int n)
    {
        juce::MidiBuffer buffer;
        sender.process (position, buffer, n, rate);
        for (const auto e : buffer)
            events.push_back ({ elapsed + e.samplePosition, { e.data, e.data + e.numBytes } });
        elapsed += n;
    }

    // Positions come from the samples played since the start, as a host's do, so they do not
    // gather rounding errors.
    void advance (int n)
    {
        played += n;
        position.ppqPosition = startQuarter + (double) played * position.bpm / (60.0 * rate);
        if (position.isLooping && position.ppqPosition >= position.ppqLoopEnd)
        {
            const auto length = position.ppqLoopEnd - position.ppqLoopStart;
            position.ppqPosition = position.ppqLoopStart + std::fmod (position.ppqPosition - position.ppqLoopStart, length);
        }
    }

    std::vector<juce::int64> samplesOf (juce::uint8 status) const
    {
        std::vector<juce::int64> found;
        for (const auto& e : events)
            if (e.bytes[0] == status)
                found.push_back (e.sample);
        return found;
    }

    std::vector<int> songPositions() const
    {
        std::vector<int> found;
        for (const auto& e : events)
            if (e.bytes[0] == 0xF2)
                found.push_back (e.bytes[1] | (e.bytes[2] << 7));
        return found;
    }

    MidiClockSender sender;
    double startQuarter = 0.0;
    juce::int64 played = 0;
    std::vector<Event> events;
    juce::int64 elapsed = 0;
};

constexpr juce::uint8 tick = 0xF8, start = 0xFA, resume = 0xFB, halt = 0xFC;
}

// 44100 Hz at 120 bpm is 918.75 samples per clock: ticks must stay on the exact grid rather than
// drift by a quarter sample per clock.
TEST (MidiClockSenderTest, TicksFollowTheTempoWithoutDrift)
{
    Transport t;
    t.play (0.0);
    const juce::int64 samples = 60 * 44100;  // one minute: 2880 clocks
    t.run (samples, 441);

    const auto ticks = t.samplesOf (tick);
    ASSERT_EQ ((int) ticks.size(), 2880);
    for (size_t k = 0; k < ticks.size(); ++k)
        ASSERT_EQ (ticks[k], (juce::int64) std::ceil (k * 918.75)) << "tick " << k;
}

TEST (MidiClockSenderTest, StartingWhereItStoppedWritesContinueOnTheNextSixteenth)
{
    Transport t;
    t.stop (1.1);
    t.run (512);
    t.events.clear();
    const auto startSample = t.elapsed;

    t.play (1.1);
    t.run (44100);
    EXPECT_TRUE (t.songPositions().empty());
    const auto continues = t.samplesOf (resume);
    ASSERT_EQ (continues.size(), 1u);
    // 1.25 quarter notes is reached 0.15 quarters = 3307.5 samples after the start.
    EXPECT_EQ (continues[0] - startSample, 3308);
    EXPECT_TRUE (t.samplesOf (start).empty());
}

TEST (MidiClockSenderTest, MovingTheStoppedTransportWritesStopAndTheNewPosition)
{
    Transport t;
    t.stop (0.0);
    t.run (512);
    t.events.clear();
    t.stop (8.0);
    t.run (512);

    ASSERT_EQ (t.events.size(), 2u);
    EXPECT_EQ (t.events[0].bytes[0], halt);
    EXPECT_EQ (t.songPositions(), std::vector<int> { 32 });
    EXPECT_EQ (t.events[1].sample, t.elapsed - 512);
}

TEST (MidiClockSenderTest, LoopEndGetsOneStopThenTheLoopStartAndContinue)
{
    Transport t;
    t.position.isLooping = true;
    t.position.ppqLoopStart = 4.0;
    t.position.ppqLoopEnd = 8.0;
    t.play (4.0);
    t.run (441, 441);
    t.events.clear();
    const auto from = t.elapsed;

    // 8 quarters at 120 bpm is 88200 samples after 4: run past the loop end and a little more.
    t.run (88200 + 4410, 441);
    const auto stops = t.samplesOf (halt);
    ASSERT_EQ (stops.size(), 1u);
    const auto loopEnd = from + 88200 - 441;
    EXPECT_GE (stops[0], loopEnd - 919);
    EXPECT_LE (stops[0], loopEnd);
    EXPECT_EQ (t.songPositions(), std::vector<int> { 16 });
    EXPECT_EQ (t.samplesOf (resume).size(), 1u);
}

TEST (MidiClockSenderTest, NoTempoWritesNoTicksButFollowsTheTransport)
{
    for (double bpm : { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN() })
    {
        Transport t;
        t.position.bpm = bpm;
        t.play (2.0);
        t.block (1024);
        t.block (1024);
        t.stop (2.0);
        t.block (1024);
        EXPECT_TRUE (t.samplesOf (tick).empty()) << bpm;
        EXPECT_EQ (t.samplesOf (halt).size(), 1u) << bpm;
    }
}

TEST (MidiClockSenderTest, SongPositionsStayWithinTheMessage)
{
    const std::pair<double, int> cases[] = { { -2.0, 0 }, { 0.1, 1 }, { 4095.0, 16380 }, { 5000.0, 16383 } };
    for (auto [quarters, expected] : cases)
    {
        MidiClockSender sender;
        juce::MidiBuffer buffer;
        sender.addSongPosition (quarters, buffer);
        const auto e = *buffer.begin();
        EXPECT_EQ (e.data[1] | (e.data[2] << 7), expected) << quarters;
    }
}

TEST (MidiClockSenderTest, TicksOffStillWritesTransportMessages)
{
    Transport t;
    t.sender.ticksEnabled = false;
    t.stop (0.0);
    t.run (512);
    t.play (0.0);
    t.run (44100);
    EXPECT_TRUE (t.samplesOf (tick).empty());
    EXPECT_EQ (t.samplesOf (resume).size(), 1u);
}
