#include "engine/AudioBlockTimeline.h"

void AudioBlockTimeline::beginBlock (double nowMs, int numSamples, double sampleRate, int latencyMs) noexcept
{
    const auto samples = juce::jmax (0, numSamples);
    const auto realMsPerSample = 1000.0 / (sampleRate > 0.0 ? sampleRate : 44100.0);
    const auto lengthMs = samples * realMsPerSample;
    const auto afresh = startsAfresh (nowMs);
    const auto continuationMs = continuationFor (nowMs, lengthMs);
    latencySetMs = latencyMs;
    zeroMs = zeroFor (nowMs, lengthMs, latencyMs);
    // Where it had to start later than the latency set (afresh), or later than its own latency
    // (to come after what was handed out), it runs at that latency and comes back to the one set.
    if (afresh)
    {
        timelineLatencyMs = juce::jmax (0, latencyMs);
        catchUpRate = 0.0;
        runLaterBy (zeroMs - (nowMs + lead + timelineLatencyMs));
    }
    else if (zeroMs > continuationMs)
        runLaterBy (zeroMs - (nowMs + lead + timelineLatencyMs));
    const auto stepMs = latencyStepMs (latencyMs, lengthMs);
    timelineLatencyMs += stepMs;
    blockMs = lengthMs + stepMs;
    timelinePerRealMs = lengthMs > 0.0 ? blockMs / lengthMs : 1.0;
    shortestSinceWaitingRun = juce::jmin (shortestSinceWaitingRun, timelinePerRealMs);
    msPerSample = samples > 0 ? blockMs / samples : realMsPerSample;
    endMs = zeroMs + blockMs;
    streamStartMs = streamEndMs;
    streamPerSampleMs = samples > 0 ? realMsPerSample : 0.0;
    streamEndMs += lengthMs;
    nextCallMs = nowMs + lengthMs;
    blockFloorMs = lastDueMs;
}

// By how much this block, lengthMs long in real time, is longer (or shorter) on the timeline,
// on the way to the latency set.
double AudioBlockTimeline::latencyStepMs (int latencyMs, double lengthMs) noexcept
{
    const auto towardsMs = juce::jmax (0, latencyMs) - timelineLatencyMs;
    const auto mostMs = lengthMs * (towardsMs < 0.0 ? juce::jmax (latencyChangeRate, catchUpRate) : latencyChangeRate);
    if (std::abs (towardsMs) <= mostMs)
        catchUpRate = 0.0;  // arrived
    return juce::jlimit (-mostMs, mostMs, towardsMs);
}

// The timeline runs laterMs behind its latency from now on (when that is more than nothing), and
// comes back to the latency set within catchUpWithinMs where that is no faster than
// fastestCatchUpRate allows.
void AudioBlockTimeline::runLaterBy (double laterMs) noexcept
{
    if (laterMs <= 0.0)
        return;
    timelineLatencyMs += laterMs;
    const auto excessMs = timelineLatencyMs - juce::jmax (0, latencySetMs);
    // The continuation of each block draws it up to catchUpPerBlock nearer as well.
    catchUpRate = juce::jmax (catchUpRate, juce::jlimit (latencyChangeRate, fastestCatchUpRate - catchUpPerBlock, excessMs / catchUpWithinMs));
}

bool AudioBlockTimeline::startsAfresh (double nowMs) const noexcept
{
    return endMs < nowMs + lead || runsFarAhead (nowMs) || pausedFarBehind (nowMs);
}

bool AudioBlockTimeline::runsFarAhead (double nowMs) const noexcept
{
    return endMs - (nowMs + lead + timelineLatencyMs) > maxAheadMs;
}

// The block before, continued: drawn towards now + lead + the timeline's latency by at most a
// fraction of the block.
double AudioBlockTimeline::continuationFor (double nowMs, double lengthMs) const noexcept
{
    const auto targetMs = nowMs + lead + timelineLatencyMs;
    const auto stepMs = lengthMs * catchUpPerBlock;
    return endMs + juce::jlimit (-stepMs, stepMs, targetMs - endMs);
}

// The continuation of the block before, never before what was handed out already, unless the
// host runs far ahead. A block that starts afresh starts at the latency set.
double AudioBlockTimeline::zeroFor (double nowMs, double lengthMs, int latencyMs) const noexcept
{
    const auto earliestMs = nowMs + lead;
    const auto freshMs = earliestMs + juce::jmax (0, latencyMs);
    if (runsFarAhead (nowMs))
        return freshMs;
    const auto zero = startsAfresh (nowMs) ? freshMs : continuationFor (nowMs, lengthMs);
    return juce::jmax (zero, earliestMs, afterLastDueMs(), otherThreadsFloorMs);
}

// Never before what was handed out already, and no closer to it than the fastest catch-up
// leaves of their distance in the host's playing: a message at a block's end and one at the
// next block's start are never made one instant. The distance is the host's own, not read back
// from the timeline, whose block starts may have been drawn nearer meanwhile.
double AudioBlockTimeline::afterLastDueMs() const noexcept
{
    if (endMs <= lastDueMs)
        return lastDueMs;
    return lastDueMs + (1.0 - fastestCatchUpRate) * hostMsSinceLastDue();
}

// How far the host played from the last message handed out to the end of the last block, as far
// as real time allows: a host plays at most maxAheadMs ahead of the calls before the timeline
// keeps only its order, so what it plays faster (a burst of blocks) lends no more distance to
// keep, which would hold every later message back by a tenth of the burst.
double AudioBlockTimeline::hostMsSinceLastDue() const noexcept
{
    const auto hostMs = streamEndMs - lastDueStreamMs;
    const auto realMs = nextCallMs - lastDueCallMs;
    return juce::jmax (0.0, juce::jmin (hostMs, realMs + maxAheadMs));
}

// The latest due time handed out so far, where that message lies in the host's playing, and
// when a host calling in real time reached it.
void AudioBlockTimeline::handedOut (double dueMs, double streamMs) noexcept
{
    if (dueMs < lastDueMs)
        return;
    lastDueMs = dueMs;
    lastDueStreamMs = streamMs;
    lastDueCallMs = nextCallMs - (streamEndMs - streamMs);
}

// The host stopped calling for more than half the latency, and continuing would leave less than
// half of it ahead of the calls: the next late call would then find the timeline behind and
// start it afresh, moving everything after it by the latency. Starting afresh now, while the
// calls pause, moves nothing that plays.
bool AudioBlockTimeline::pausedFarBehind (double nowMs) const noexcept
{
    const auto halfLatencyMs = 0.5 * timelineLatencyMs;
    return nowMs - nextCallMs > halfLatencyMs && nowMs + lead + timelineLatencyMs - endMs > halfLatencyMs;
}

// A block's messages are handed over in any order of their positions; only what came before the
// block bounds them, and what another thread placed meanwhile moves the rest of the block.
double AudioBlockTimeline::dueAt (int samplePosition) noexcept
{
    const auto placeMs = zeroMs + msPerSample * juce::jmax (0, samplePosition);
    if (const auto laterMs = otherThreadsFloorMs - placeMs; laterMs > 0.0)
    {
        zeroMs += laterMs;
        endMs += laterMs;
        runLaterBy (laterMs);
    }
    const auto position = juce::jmax (0, samplePosition);
    const auto due = juce::jmax (zeroMs + msPerSample * position, blockFloorMs);
    handedOut (due, streamStartMs + streamPerSampleMs * position);
    return due;
}

// The next block's zero as it would be now, with the length of the block before.
double AudioBlockTimeline::dueBeforeNextBlock (double nowMs, int latencyMs) noexcept
{
    return noEarlierThanBefore (zeroFor (nowMs, blockMs, latencyMs));
}

double AudioBlockTimeline::noEarlierThanBefore (double dueMs) noexcept
{
    dueMs = juce::jmax (dueMs, lastDueMs);
    handedOut (dueMs, streamEndMs);
    return dueMs;
}

void AudioBlockTimeline::startWaitingRun (double nowMs, double firstDueMs) noexcept
{
    waitingShiftMs = juce::jmax (0.0, nowMs + lead - firstDueMs, otherThreadsFloorMs - firstDueMs);
    lastDueBeforeWaitingMs = lastDueMs;
    lastOfWaitingRunMs = -1.0e300;
}

// Messages handed out while these waited (the clock of later blocks) may be due after them:
// those came later in the host's time. The block after them keeps at least the interval that
// the fastest catch-up leaves of the one it had after each in the host's playing: known exactly
// for the last message handed out, which bounds the block for all before it; for the others
// read back from the timeline, whose blocks meanwhile may have run shorter (the shortest of
// them counts).
double AudioBlockTimeline::dueOfWaiting (double dueMs) noexcept
{
    // In the host's order even where the timeline forgot what it handed out while they waited:
    // what would come before the one played last moves later with all after it, keeping its spacing.
    waitingShiftMs = juce::jmax (waitingShiftMs, lastOfWaitingRunMs - dueMs);
    const auto due = lastOfWaitingRunMs = dueMs + waitingShiftMs;
    const auto hostMsToBlockEnd = dueMs == lastDueBeforeWaitingMs ? hostMsSinceLastDue()
                                                                  : juce::jmax (0.0, endMs - dueMs) / shortestSinceWaitingRun;
    lastDueMs = juce::jmax (lastDueMs, due);
    afterWaitingMs = juce::jmax (afterWaitingMs, due + (1.0 - fastestCatchUpRate) * juce::jmax (0.0, hostMsToBlockEnd));
    return due;
}

// The next block starts no sooner than afterWaitingMs: it finds the timeline later than its
// latency, and comes back from there.
void AudioBlockTimeline::endWaitingRun() noexcept
{
    handedOut (afterWaitingMs, streamEndMs);
    afterWaitingMs = -1.0e300;
    shortestSinceWaitingRun = timelinePerRealMs;
}
