#include "engine/AudioBlockTimeline.h"

void AudioBlockTimeline::beginBlock (double nowMs, int numSamples, double sampleRate, int latencyMs) noexcept
{
    msPerSample = 1000.0 / (sampleRate > 0.0 ? sampleRate : 44100.0);
    blockMs = juce::jmax (0, numSamples) * msPerSample;
    zeroMs = zeroFor (nowMs, blockMs, latencyMs);
    endMs = zeroMs + blockMs;
    nextCallMs = nowMs + blockMs;
    blockFloorMs = lastDueMs;
}

// Continues the block before, drawn towards now + lead + latency by at most a fraction of the
// block; never before what was handed out already, unless the host runs far ahead.
double AudioBlockTimeline::zeroFor (double nowMs, double lengthMs, int latencyMs) const noexcept
{
    const auto earliestMs = nowMs + lead;
    const auto targetMs = earliestMs + juce::jmax (0, latencyMs);
    if (endMs - targetMs > maxAheadMs)
        return targetMs;
    const auto stepMs = lengthMs * catchUpPerBlock;
    const auto zero = endMs < earliestMs || pausedFarBehind (nowMs, targetMs, latencyMs)
                          ? targetMs
                          : endMs + juce::jlimit (-stepMs, stepMs, targetMs - endMs);
    return juce::jmax (zero, earliestMs, lastDueMs);
}

// The host stopped calling for more than half the latency, and continuing would leave less than
// half of it ahead of the calls: the next late call would then find the timeline behind and
// start it afresh, moving everything after it by the latency. Starting afresh now, while the
// calls pause, moves nothing that plays.
bool AudioBlockTimeline::pausedFarBehind (double nowMs, double targetMs, int latencyMs) const noexcept
{
    const auto halfLatencyMs = 0.5 * latencyMs;
    return nowMs - nextCallMs > halfLatencyMs && targetMs - endMs > halfLatencyMs;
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
    waitingShiftMs = juce::jmax (0.0, nowMs + lead - firstDueMs);
}

// Messages handed out while these waited (the clock of later blocks) may be due after them:
// those came later in the host's time.
double AudioBlockTimeline::dueOfWaiting (double dueMs) noexcept
{
    const auto due = dueMs + waitingShiftMs;
    lastDueMs = juce::jmax (lastDueMs, due);
    return due;
}
