#pragma once

#include <juce_core/juce_core.h>

// Rule 1 (timing): when each message of the host's is due, on the output's clock
// (MidiOutputQueue::nowMs), whether it comes in a block or between blocks (host automation).
//
// 1a. A block's messages are due at the block's zero plus their sample position; the zero is
//     where the block before ended (latency included), so a note keeps its length and a clock
//     tick its place among the notes, also across blocks. Where that drifts from "now plus the
//     lead plus the latency" (the host calls early or late), each block moves the zero towards it
//     by at most catchUpPerBlock of the block, which no note can hear. Only when the timeline has
//     fallen behind what can still be handed over in time (the host paused, or was late by more
//     than the latency) does a block start afresh at now plus the lead plus the latency; so does
//     the first block after a pause of more than half the latency that would otherwise leave less
//     than half of the latency ahead of the calls, where that start is no earlier than the
//     continuation. "The lead" is the time the output may take to
//     find what was handed over, so that even a block's first message is handed over before it is
//     due.
// 1b. A change of the latency setting (or a new sample rate's latency) is made at once where the
//     owner starts the timeline afresh (a transport start, the host preparing to play, the end of
//     an offline render) and after a pause as above; while the host plays on it is made
//     gradually: each block takes up to latencyChangeRate more of the timeline than its real
//     length (to a higher latency) or less (to a lower one) until the timeline sits at the new
//     latency. Meanwhile every interval stretches or shrinks by that fraction at most, and nothing
//     changes its order. The largest change the setting allows, 1000 ms, is made within 1.6 s.
// 1c. Nothing is due before what was handed out already, nor before the floor the order of the
//     way sets (rule 2, noEarlierThan): a block that must start later than it would runs at that
//     later latency and comes back to the latency set as after a change of it (1b), so it leaves
//     no lasting delay. Where a block starts later to come after what was handed out, it keeps at
//     least shortestIntervalFraction of the distance the host played between the last message
//     handed out and the block, so no two messages that were apart are made one.
// 1d. Messages sent between blocks are due with the next block's zero, and the next block starts
//     no sooner: automation set before a block reaches the instrument before that block's first
//     event.
// 1e. A host that plays faster than real time runs the timeline more than maxAheadMs ahead of the
//     calls; its blocks then start afresh and what would fall before earlier messages is due with
//     the last of them, so the order is kept even where the timing cannot be.
// 1f. An offline-rendered block takes no time: what it sends is due as it is handed over, and
//     real-time playing afterwards starts afresh, behind none of it but in its order.
//
// The placer's only (one thread at a time, see WayToTheInstrument).
class AudioBlockTimeline
{
public:
    static constexpr double maxAheadMs = 1000.0;
    // The most a block moves the zero against the block before it, as a fraction of its length.
    static constexpr double catchUpPerBlock = 0.001;
    // The most a block's length on the timeline differs from its real length, as a fraction of
    // it, while the timeline moves to a new latency.
    static constexpr double latencyChangeRate = 0.625;
    // The least part of its distance in the host's playing an interval keeps where a block must
    // start later (1c).
    static constexpr double shortestIntervalFraction = 0.1;

    // Where a message falls: its due time, and where it lies in the host's playing (real time).
    struct Place
    {
        double dueMs, streamMs;
    };

    explicit AudioBlockTimeline (double leadMs = 0.0) noexcept : lead (leadMs) {}

    // A block of numSamples at sampleRate starts at nowMs; latencyMs is the latency setting.
    void beginBlock (double nowMs, int numSamples, double sampleRate, int latencyMs, bool offline) noexcept;
    // Where the message at samplePosition of this block falls.
    Place placeInBlock (int samplePosition) noexcept;
    // Between blocks (host automation before the next block): with the next block's zero, or as
    // it is handed over while the host renders offline.
    Place placeBetweenBlocks (double nowMs, int latencyMs) noexcept;
    // The message placed was handed out: nothing after it is due before it.
    void handedOut (const Place& place) noexcept;
    // The next block starts afresh at now plus the lead plus the latency set, as after a pause,
    // yet never before what was handed out already.
    void startAfresh() noexcept { endMs = -1.0e300; }
    // The host says it renders offline (or no longer): what it sets from now on, before its first
    // offline block too, is due as it is handed over (1f).
    void hostRenders (bool offline) noexcept { rendering = offline; }
    // Nothing placed from now on is due before floorMs (rule 2: what another origin placed after
    // the host's messages in flight). Within a block, the rest of the block moves after it as a
    // whole, keeping its spacing, and the timeline runs that much later from then on (1c).
    void noEarlierThan (double floorMs) noexcept { floorMs_ = juce::jmax (floorMs_, floorMs); }

    // The latency the timeline runs at now; negative when the next block starts afresh.
    double getLatencyInEffectMs() const noexcept { return endMs > -1.0e299 ? timelineLatencyMs : -1.0; }
    double getEndMs() const noexcept { return endMs; }

private:
    bool startsAfresh (double nowMs, int latencyMs) const noexcept;
    bool runsFarAhead (double nowMs) const noexcept;
    bool pausedFarBehind (double nowMs, int latencyMs) const noexcept;
    double continuationFor (double nowMs, double lengthMs) const noexcept;
    double zeroFor (double nowMs, double lengthMs, int latencyMs, bool afresh) const noexcept;
    double latencyStepMs (int latencyMs, double lengthMs) const noexcept;
    void runLaterBy (double laterMs) noexcept { timelineLatencyMs += juce::jmax (0.0, laterMs); }
    double afterLastDueMs() const noexcept;
    double hostMsSinceLastDue() const noexcept;
    void beginOfflineBlock (double nowMs) noexcept;

    const double lead;
    double zeroMs = 0.0, msPerSample = 1000.0 / 44100.0, blockMs = 0.0;
    // The host's playing: where this block starts in it, and how far a sample takes it (real time,
    // not the timeline's), so that distances are measured as the host played them.
    double streamStartMs = 0.0, streamPerSampleMs = 0.0, streamEndMs = 0.0;
    double lastDueStreamMs = 0.0;     // where the message due at lastDueMs lies in the host's playing
    double lastDueCallMs = 0.0;       // ... and when a host calling in real time reached it
    double endMs = -1.0e300;          // where the block before ended, latency included
    double timelineLatencyMs = 0.0;   // the latency the timeline runs at, from where the block before ended
    double nextCallMs = -1.0e300;     // when a host calling in real time calls the next block
    double lastDueMs = -1.0e300;      // the latest due time handed out so far
    double blockFloorMs = -1.0e300;   // ... before this block began
    double floorMs_ = -1.0e300;       // the latest floor given to noEarlierThan
    bool rendering = false;           // the host renders offline: its last block, or its word since
};
