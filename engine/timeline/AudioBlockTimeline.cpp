#include "engine/timeline/AudioBlockTimeline.h"

void AudioBlockTimeline::beginBlock (double nowMs, int numSamples, double sampleRate, int latencyMs, bool offline) noexcept
{
    blockFloorMs = lastDueMs;
    rendering = offline;
    if (offline)
        return beginOfflineBlock (nowMs);

    const auto samples = juce::jmax (0, numSamples);
    const auto realMsPerSample = 1000.0 / (sampleRate > 0.0 ? sampleRate : 44100.0);
    const auto lengthMs = samples * realMsPerSample;
    const auto afresh = startsAfresh (nowMs, latencyMs);
    const auto continuationMs = continuationFor (nowMs, lengthMs);
    zeroMs = zeroFor (nowMs, lengthMs, latencyMs, afresh);
    // Where it had to start later than the latency set (afresh), or later than the continuation
    // (to come after what was handed out), it runs that much later and comes back to the latency
    // set. Only what it starts later than the continuation is made up quickly: the distance the
    // continuation keeps from the calls (their jitter) is drawn in by catchUpPerBlock alone.
    if (afresh)
    {
        timelineLatencyMs = juce::jmax (0, latencyMs);
        runLaterBy (zeroMs - (nowMs + lead + timelineLatencyMs));
    }
    else
        runLaterBy (zeroMs - continuationMs);
    const auto stepMs = latencyStepMs (latencyMs, lengthMs);
    timelineLatencyMs += stepMs;
    blockMs = lengthMs + stepMs;
    msPerSample = samples > 0 ? blockMs / samples : realMsPerSample;
    endMs = zeroMs + blockMs;
    streamStartMs = streamEndMs;
    streamPerSampleMs = samples > 0 ? realMsPerSample : 0.0;
    streamEndMs += lengthMs;
    nextCallMs = nowMs + lengthMs;
}

// 1f: no time on the timeline, and none of the host's playing: everything is due as handed over,
// in its order; the next real-time block starts afresh.
void AudioBlockTimeline::beginOfflineBlock (double nowMs) noexcept
{
    zeroMs = juce::jmax (nowMs + lead, lastDueMs, floorMs_);
    msPerSample = 0.0;
    blockMs = 0.0;
    streamStartMs = streamEndMs;
    streamPerSampleMs = 0.0;
    endMs = -1.0e300;
}

// 1b: by how much this block, lengthMs long in real time, is longer (or shorter) on the
// timeline, on the way to the latency set.
double AudioBlockTimeline::latencyStepMs (int latencyMs, double lengthMs) const noexcept
{
    const auto towardsMs = juce::jmax (0, latencyMs) - timelineLatencyMs;
    const auto mostMs = lengthMs * latencyChangeRate;
    return juce::jlimit (-mostMs, mostMs, towardsMs);
}

bool AudioBlockTimeline::startsAfresh (double nowMs, int latencyMs) const noexcept
{
    return endMs < nowMs + lead || runsFarAhead (nowMs) || pausedFarBehind (nowMs, latencyMs);
}

// 1e
bool AudioBlockTimeline::runsFarAhead (double nowMs) const noexcept
{
    return endMs - (nowMs + lead + timelineLatencyMs) > maxAheadMs;
}

// 1a: the block before, continued: drawn towards now + lead + the timeline's latency by at most a
// fraction of the block.
double AudioBlockTimeline::continuationFor (double nowMs, double lengthMs) const noexcept
{
    const auto targetMs = nowMs + lead + timelineLatencyMs;
    const auto stepMs = lengthMs * catchUpPerBlock;
    return endMs + juce::jlimit (-stepMs, stepMs, targetMs - endMs);
}

// The continuation of the block before, never before what was handed out already nor before the
// floor (1c), unless the host runs far ahead (1e). A block that starts afresh starts at the
// latency set.
double AudioBlockTimeline::zeroFor (double nowMs, double lengthMs, int latencyMs, bool afresh) const noexcept
{
    const auto earliestMs = nowMs + lead;
    const auto freshMs = earliestMs + juce::jmax (0, latencyMs);
    if (runsFarAhead (nowMs))
        return juce::jmax (freshMs, floorMs_);
    const auto zero = afresh ? freshMs : continuationFor (nowMs, lengthMs);
    return juce::jmax (zero, earliestMs, afterLastDueMs(), floorMs_);
}

// 1c: never before what was handed out already, and no closer to it than shortestIntervalFraction
// of their distance in the host's playing: a message at a block's end and one at the next block's
// start are never made one instant. The distance is the host's own, not read back from the
// timeline, whose block starts may have been drawn nearer meanwhile.
double AudioBlockTimeline::afterLastDueMs() const noexcept
{
    if (endMs <= lastDueMs)
        return lastDueMs;
    return lastDueMs + shortestIntervalFraction * hostMsSinceLastDue();
}

// How far the host played from the last message handed out to the end of the last block, as far
// as real time allows: a host plays at most maxAheadMs ahead of the calls before the timeline
// keeps only its order, so what it plays faster (a burst of blocks) lends no more distance to
// keep.
double AudioBlockTimeline::hostMsSinceLastDue() const noexcept
{
    const auto hostMs = streamEndMs - lastDueStreamMs;
    const auto realMs = nextCallMs - lastDueCallMs;
    return juce::jmax (0.0, juce::jmin (hostMs, realMs + maxAheadMs));
}

// 1a: the host stopped calling for more than half the latency, and continuing would leave less
// than half of it ahead of the calls: the next late call would then find the timeline behind and
// start it afresh, moving everything after it by the latency. Starting afresh now, while the
// calls pause, moves nothing that plays. Only later: where the latency set is far below the one
// the timeline still glides from, a fresh start would come before where the block before ended,
// drawing its first message nearer the last one than the glide may.
bool AudioBlockTimeline::pausedFarBehind (double nowMs, int latencyMs) const noexcept
{
    const auto halfLatencyMs = 0.5 * timelineLatencyMs;
    return nowMs - nextCallMs > halfLatencyMs && nowMs + lead + timelineLatencyMs - endMs > halfLatencyMs
           && nowMs + lead + juce::jmax (0, latencyMs) >= endMs;
}

// A block's messages are handed over in any order of their positions; only what came before the
// block bounds them, and the floor moves the rest of the block (1c).
AudioBlockTimeline::Place AudioBlockTimeline::placeInBlock (int samplePosition) noexcept
{
    const auto position = juce::jmax (0, samplePosition);
    const auto placeMs = zeroMs + msPerSample * position;
    if (const auto laterMs = floorMs_ - placeMs; laterMs > 0.0)
    {
        zeroMs += laterMs;
        if (endMs > -1.0e299)
        {
            endMs += laterMs;
            runLaterBy (laterMs);
        }
    }
    return { juce::jmax (zeroMs + msPerSample * position, blockFloorMs), streamStartMs + streamPerSampleMs * position };
}

// 1d: the next block's zero as it would be now, with the length of the block before; while the
// host renders offline, as it is handed over (1f).
AudioBlockTimeline::Place AudioBlockTimeline::placeBetweenBlocks (double nowMs, int latencyMs) noexcept
{
    if (rendering)
        return { juce::jmax (nowMs + lead, lastDueMs, floorMs_), streamEndMs };
    return { juce::jmax (zeroFor (nowMs, blockMs, latencyMs, startsAfresh (nowMs, latencyMs)), lastDueMs), streamEndMs };
}

void AudioBlockTimeline::handedOut (const Place& place) noexcept
{
    if (place.dueMs < lastDueMs)
        return;
    lastDueMs = place.dueMs;
    lastDueStreamMs = place.streamMs;
    lastDueCallMs = nextCallMs - (streamEndMs - place.streamMs);
}
