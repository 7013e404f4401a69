#include "engine/AudioBlockTimeline.h"

void AudioBlockTimeline::beginBlock (double nowMs, int numSamples, double sampleRate, int latencyMs) noexcept
{
    msPerSample = 1000.0 / (sampleRate > 0.0 ? sampleRate : 44100.0);
    const auto blockMs = juce::jmax (0, numSamples) * msPerSample;
    startMs = startFor (nowMs, blockMs);
    endMs = startMs + blockMs;
    latency = juce::jmax (0, latencyMs);
}

double AudioBlockTimeline::startFor (double nowMs, double blockMs) const noexcept
{
    const auto earliestMs = nowMs + lead;
    const auto aheadMs = endMs - earliestMs;
    if (aheadMs <= 0.0 || aheadMs > maxAheadMs)
        return earliestMs;
    return endMs - juce::jmin (aheadMs, blockMs * catchUpPerBlock);
}

double AudioBlockTimeline::dueAt (int samplePosition) noexcept
{
    return noEarlierThanBefore (startMs + latency + msPerSample * juce::jmax (0, samplePosition));
}

double AudioBlockTimeline::placeRun (int firstPosition, int lastPosition) noexcept
{
    const auto zeroMs = startMs + latency;
    const auto shift = juce::jmax (0.0, earlierBlocksLastDueMs - (zeroMs + msPerSample * firstPosition));
    thisBlockLastDueMs = juce::jmax (thisBlockLastDueMs, zeroMs + shift + msPerSample * lastPosition);
    return zeroMs + shift;
}

double AudioBlockTimeline::dueBeforeNextBlock (double nowMs, int latencyMs) noexcept
{
    return noEarlierThanBefore (startFor (nowMs, 0.0) + juce::jmax (0, latencyMs));
}

double AudioBlockTimeline::noEarlierThanBefore (double dueMs) noexcept
{
    dueMs = juce::jmax (dueMs, earlierBlocksLastDueMs);
    thisBlockLastDueMs = juce::jmax (thisBlockLastDueMs, dueMs);
    return dueMs;
}

void AudioBlockTimeline::endBlock() noexcept
{
    earlierBlocksLastDueMs = juce::jmax (earlierBlocksLastDueMs, thisBlockLastDueMs);
}
