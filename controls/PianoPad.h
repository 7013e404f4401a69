#pragma once

#include "controls/KeyOverlay.h"
#include "controls/PianoKey.h"

// The on-screen piano: 65 keys (five octaves and C to E) under a transparent overlay that plays
// them with the mouse. Laid out by setScale; destroying the pad ends every note still held.
class PianoPad : public juce::Component
{
public:
    static constexpr int numKeys = 65;
    static constexpr int numWhiteKeys = 38;
    static constexpr int keyWidth = 25;      // a white key at scale 1; an octave is 7 of them
    static constexpr int blackKeyWidth = 16;

    explicit PianoPad (MidiCntrState& engine);
    ~PianoPad() override;

    void setScale (float s);
    void paint (juce::Graphics& g) override;

    MidiCntrState& state;
    juce::OwnedArray<PianoKey> keys;
    float scale = 1.0f;
    KeyOverlay overlay;
    juce::Array<int> blackKeyFlags;
    juce::Array<int> blackKeyOffsets;  // x of a black key inside its octave at scale 1
    juce::Rectangle<float> baseBounds { 232.0f, 20.0f, 900.0f, 151.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoPad)
};
