#pragma once

#include <juce_core/juce_core.h>

// Where the audio side's messages fall on the output's clock (MidiOutputQueue::nowMs), whether
// they come in a block, between blocks (host automation) or after waiting behind a host program
// selection. One rule holds for all of them: nothing is due before what the host sent earlier,
// and each message keeps its time against its neighbours.
//
// A block's messages are due at the block's zero plus their sample position; the zero is where
// the block before it ended (latency included), so a note keeps its length and a clock tick its
// place among the notes, also across blocks. Where that drifts from "now plus the lead plus the
// latency" (the host calls early or late), each block moves the zero towards it by at most a
// small fraction of the block, which no note can hear. Only when the timeline has fallen behind
// what can still be handed over in time (the host paused, or was late by more than the latency)
// does a block start afresh at now plus the lead plus the latency; so does the first block after
// a pause of more than half the latency that would otherwise leave less than half of the latency
// ahead of the calls.
// "The lead" is the time the output may take to find what was handed over, so that even a
// block's first message is handed over before it is due.
//
// A change of the latency setting (or a new sample rate's latency) is made in one of two ways:
// - at once where the owner starts the timeline afresh (startAfresh: a transport start, the
//   host preparing to play, the end of an offline render), and after a pause as above; where
//   that would put a block before what was handed out, it starts after that instead and moves
//   to the new latency as below;
// - while the host plays on, gradually: each block takes up to latencyChangeRate more of the
//   timeline than its real length (to a higher latency) or less (to a lower one) until the
//   timeline sits at the new latency. Meanwhile every interval, a note's length and a clock
//   tick's spacing alike, stretches or shrinks by that fraction at most (what plays sounds
//   slower or faster), and nothing changes its order. The largest change the setting allows,
//   1000 ms, is made within 1.6 s of the host's blocks.
//
// A wait puts the timeline later than its latency: what waited behind a host program selection
// plays at its own spacing from when the wait ends, and a block must also come after what other
// threads placed after the audio side's messages. The timeline then runs at that later latency
// and comes back to the latency set as after a change of it, fast enough to be back within
// catchUpWithinMs of playing (intervals meanwhile shorter by at most fastestCatchUpRate), so a
// wait leaves no lasting delay. Between what waited and the block after it, the interval shrinks
// by that much at most, so no two messages that were apart are made one.
//
// Messages sent between blocks are due with the next block's zero, and the next block starts no
// sooner: automation set before a block reaches the instrument before that block's first event.
//
// A host that renders faster than real time runs the timeline more than maxAheadMs ahead of the
// calls; its blocks then start afresh and what would fall before earlier messages is due with
// the last of them, so the order is kept even where the timing cannot be. The interval kept
// after the last message handed out counts the host's playing only as far as real time allows
// it, so a burst of blocks holds nothing after it back further than the timeline may run ahead.
//
// Audio thread only.
class AudioBlockTimeline
{
public:
    static constexpr double maxAheadMs = 1000.0;
    // The most a block moves the zero against the block before it, as a fraction of its length.
    static constexpr double catchUpPerBlock = 0.001;
    // The most a block's length on the timeline differs from its real length, as a fraction of
    // it, while the timeline moves to a new latency.
    static constexpr double latencyChangeRate = 0.625;
    // How soon, and how much faster at most, the timeline comes back to the latency set after a
    // wait put it later (never slower than a change of the setting).
    static constexpr double catchUpWithinMs = 1500.0;
    static constexpr double fastestCatchUpRate = 0.9;

    explicit AudioBlockTimeline (double leadMs = 0.0) noexcept : lead (leadMs) {}

    // A block of numSamples at sampleRate starts; latencyMs is the latency setting.
    void beginBlock (double nowMs, int numSamples, double sampleRate, int latencyMs) noexcept;
    // When the message at samplePosition of this block is due.
    double dueAt (int samplePosition) noexcept;
    // Between blocks (host automation before the next block): due with the next block's zero.
    double dueBeforeNextBlock (double nowMs, int latencyMs) noexcept;
    // The next block starts afresh at now plus the lead plus the latency set, as after a pause,
    // yet never before what was handed out already.
    void startAfresh() noexcept { endMs = -1.0e300; }
    // Nothing handed out from now on is due before floorMs (what another thread placed after
    // the audio side's messages in flight). Within a block, the rest of the block moves after it
    // as a whole, keeping its spacing, and the timeline runs that much later from then on.
    void noEarlierThan (double floorMs) noexcept { otherThreadsFloorMs = juce::jmax (otherThreadsFloorMs, floorMs); }
    // Of what was handed out so far, only what is due by sentMs reached an output (none was open
    // for the rest): what follows need come after that alone. What waits among the rest still
    // plays in its order (dueOfWaiting).
    void forgetHandedOutAfter (double sentMs) noexcept
    {
        lastDueMs = juce::jmin (lastDueMs, sentMs);
        blockFloorMs = juce::jmin (blockFloorMs, sentMs);
    }

    // A message that waited (behind a host program selection) since it was given firstDueMs, and
    // the ones that waited with it: moved later as a whole only as far as the time they waited
    // requires, and what another thread placed meanwhile (noEarlierThan), which the plug-in made
    // before them. Call startWaitingRun once with the first one's due time, then dueOfWaiting for
    // each, then endWaitingRun: the blocks after them follow them, the timeline at the later
    // latency that puts them (see above).
    void startWaitingRun (double nowMs, double firstDueMs) noexcept;
    double dueOfWaiting (double dueMs) noexcept;
    void endWaitingRun() noexcept;

    // The latency the timeline runs at now, and where the next block follows the last, for
    // messages placed between blocks from elsewhere; negative when the next block starts afresh.
    double getLatencyInEffectMs() const noexcept { return endMs > -1.0e299 ? timelineLatencyMs : -1.0; }
    double getEndMs() const noexcept { return endMs; }

private:
    bool startsAfresh (double nowMs) const noexcept;
    bool runsFarAhead (double nowMs) const noexcept;
    bool pausedFarBehind (double nowMs) const noexcept;
    double continuationFor (double nowMs, double lengthMs) const noexcept;
    double zeroFor (double nowMs, double lengthMs, int latencySetMs) const noexcept;
    double latencyStepMs (int latencySetMs, double lengthMs) noexcept;
    void runLaterBy (double laterMs) noexcept;
    double noEarlierThanBefore (double dueMs) noexcept;
    double afterLastDueMs() const noexcept;
    double hostMsSinceLastDue() const noexcept;
    void handedOut (double dueMs, double streamMs) noexcept;

    const double lead;
    double zeroMs = 0.0, msPerSample = 1000.0 / 44100.0, blockMs = 0.0;
    // The host's playing: where this block starts in it, and how far a sample takes it (real time,
    // not the timeline's), so that distances are measured as the host played them.
    double streamStartMs = 0.0, streamPerSampleMs = 0.0, streamEndMs = 0.0;
    double lastDueStreamMs = 0.0;     // where the message due at lastDueMs lies in the host's playing
    double lastDueCallMs = 0.0;       // ... and when a host calling in real time reached it
    double timelinePerRealMs = 1.0;  // the last block's length on the timeline over its length
    double shortestSinceWaitingRun = 1.0;  // the least timelinePerRealMs since the last waiting run
    double endMs = -1.0e300;          // where the block before ended, latency included
    double timelineLatencyMs = 0.0;   // the latency the timeline runs at, from where the block before ended
    double nextCallMs = -1.0e300;     // when a host calling in real time calls the next block
    double lastDueMs = -1.0e300;      // the latest due time handed out so far
    double blockFloorMs = -1.0e300;   // ... before this block began
    double waitingShiftMs = 0.0;
    double lastDueBeforeWaitingMs = -1.0e300;  // lastDueMs as the waiting run started
    double lastOfWaitingRunMs = -1.0e300;      // the due time dueOfWaiting gave last
    double afterWaitingMs = -1.0e300;      // where the block after what waited starts at the earliest
    double otherThreadsFloorMs = -1.0e300;  // the latest floorMs given to noEarlierThan
    int latencySetMs = 0;                   // as the last block was given it
    double catchUpRate = 0.0;               // while coming back after a wait: faster than latencyChangeRate
};
