#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A host transport at a fixed tempo that plays from the start; the caller advances it by the
    samples of each block it processes. */
class RollingPlayHead : public juce::AudioPlayHead
{
public:
    RollingPlayHead (double beatsPerMinute, double sampleRate) : bpm (beatsPerMinute), rate (sampleRate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition ((double) samplesPlayed * bpm / (60.0 * rate));
        return info;
    }

    const double bpm, rate;
    bool playing = true;
    juce::int64 samplesPlayed = 0;
};
