#pragma once

#include <juce_core/juce_core.h>

// Where the audio thread's messages fall on the output's clock (MidiOutputQueue::nowMs).
//
// A block's messages are due at the block's start plus the latency plus their sample position,
// so a note keeps its length and a clock tick its place among the notes. Hosts call blocks in
// bursts, early or late against the wall clock, so a block starts where the one before it
// ended, unless that end is already past (the host was late, or paused: the block starts now)
// or far ahead (the host renders faster than real time: the block starts now). "Now" is the
// call's time plus a lead, the time the output may take to find what was handed over, so that
// even the first message of a block is handed over before it is due. A timeline that
// runs ahead of the calls is drawn back to them by a small fraction of each block, which no
// note can hear, so that an early burst does not delay everything after it for good.
//
// Nothing the audio thread sends is ever due before what it sent in an earlier block, even when
// the latency shrinks: such a message is due with the last of the earlier block instead.
//
// Audio thread only.
class AudioBlockTimeline
{
public:
    static constexpr double maxAheadMs = 1000.0;
    static constexpr double catchUpPerBlock = 0.001;

    explicit AudioBlockTimeline (double leadMs = 0.0) noexcept : lead (leadMs) {}

    // A block of numSamples at sampleRate starts; latencyMs is added to every due time.
    void beginBlock (double nowMs, int numSamples, double sampleRate, int latencyMs) noexcept;
    // When the message at samplePosition of this block is due.
    double dueAt (int samplePosition) noexcept;
    // A run of this block's messages from firstPosition to lastPosition, moved later as a whole
    // where needed: where its position 0 falls, and the milliseconds per sample after it.
    double placeRun (int firstPosition, int lastPosition) noexcept;
    double getMsPerSample() const noexcept { return msPerSample; }
    // Between blocks (host automation before the next block): due with the next block's start.
    double dueBeforeNextBlock (double nowMs, int latencyMs) noexcept;
    void endBlock() noexcept;

private:
    double startFor (double nowMs, double blockMs) const noexcept;
    double noEarlierThanBefore (double dueMs) noexcept;

    const double lead;
    double startMs = 0.0, msPerSample = 0.0, latency = 0.0;
    double endMs = -1.0e300;
    double earlierBlocksLastDueMs = -1.0e300, thisBlockLastDueMs = -1.0e300;
};
