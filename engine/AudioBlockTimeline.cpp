#include "engine/AudioBlockTimeline.h"

void AudioBlockTimeline::beginBlock (double nowMs, int numSamples, double sampleRate, int latencyMs) noexcept
{
    const auto samples = juce::jmax (0, numSamples);
    const auto realMsPerSample = 1000.0 / (sampleRate > 0.0 ? sampleRate : 44100.0);
    const auto lengthMs = samples * realMsPerSample;
    const auto afresh = startsAfresh (nowMs);
    zeroMs = zeroFor (nowMs, lengthMs, latencyMs);
    // Where it had to start later than the latency set, to come after what was handed out, it
    // moves to the latency set as after any change of it.
    if (afresh)
        timelineLatencyMs = zeroMs - (nowMs + lead);
    const auto stepMs = latencyStepMs (latencyMs, lengthMs);
    timelineLatencyMs += stepMs;
    blockMs = lengthMs + stepMs;
    msPerSample = samples > 0 ? blockMs / samples : realMsPerSample;
    endMs = zeroMs + blockMs;
    nextCallMs = nowMs + lengthMs;
    blockFloorMs = lastDueMs;
}

// By how much this block, lengthMs long in real time, is longer (or shorter) on the timeline,
// on the way to the latency set.
double AudioBlockTimeline::latencyStepMs (int latencySetMs, double lengthMs) const noexcept
{
    const auto mostMs = lengthMs * latencyChangeRate;
    return juce::jlimit (-mostMs, mostMs, juce::jmax (0, latencySetMs) - timelineLatencyMs);
}

bool AudioBlockTimeline::startsAfresh (double nowMs) const noexcept
{
    return endMs < nowMs + lead || runsFarAhead (nowMs) || pausedFarBehind (nowMs);
}

bool AudioBlockTimeline::runsFarAhead (double nowMs) const noexcept
{
    return endMs - (nowMs + lead + timelineLatencyMs) > maxAheadMs;
}

// Continues the block before, drawn towards now + lead + the timeline's latency by at most a
// fraction of the block; never before what was handed out already, unless the host runs far
// ahead. A block that starts afresh starts at the latency set.
double AudioBlockTimeline::zeroFor (double nowMs, double lengthMs, int latencySetMs) const noexcept
{
    const auto earliestMs = nowMs + lead;
    const auto freshMs = earliestMs + juce::jmax (0, latencySetMs);
    if (runsFarAhead (nowMs))
        return freshMs;
    const auto targetMs = earliestMs + timelineLatencyMs;
    const auto stepMs = lengthMs * catchUpPerBlock;
    const auto zero = startsAfresh (nowMs) ? freshMs : endMs + juce::jlimit (-stepMs, stepMs, targetMs - endMs);
    return juce::jmax (zero, earliestMs, lastDueMs);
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
// block bounds them.
double AudioBlockTimeline::dueAt (int samplePosition) noexcept
{
    const auto due = juce::jmax (zeroMs + msPerSample * juce::jmax (0, samplePosition), blockFloorMs);
    lastDueMs = juce::jmax (lastDueMs, due);
    return due;
}

double AudioBlockTimeline::placeRun (int firstPosition, int lastPosition) noexcept
{
    const auto shift = juce::jmax (0.0, blockFloorMs - (zeroMs + msPerSample * firstPosition));
    lastDueMs = juce::jmax (lastDueMs, zeroMs + shift + msPerSample * lastPosition);
    return zeroMs + shift;
}

// The next block's zero as it would be now, with the length of the block before.
double AudioBlockTimeline::dueBeforeNextBlock (double nowMs, int latencyMs) noexcept
{
    return noEarlierThanBefore (zeroFor (nowMs, blockMs, latencyMs));
}

double AudioBlockTimeline::noEarlierThanBefore (double dueMs) noexcept
{
    dueMs = juce::jmax (dueMs, lastDueMs);
    lastDueMs = dueMs;
    return dueMs;
}

void AudioBlockTimeline::startWaitingRun (double nowMs, double firstDueMs) noexcept
{
    waitingShiftMs = juce::jmax (0.0, nowMs + lead - firstDueMs, otherThreadsFloorMs - firstDueMs);
}

// Messages handed out while these waited (the clock of later blocks) may be due after them:
// those came later in the host's time.
double AudioBlockTimeline::dueOfWaiting (double dueMs) noexcept
{
    const auto due = dueMs + waitingShiftMs;
    lastDueMs = juce::jmax (lastDueMs, due);
    return due;
}
