#pragma once

#include <juce_graphics/juce_graphics.h>

// The column of nine square lamps on a touch strip: lamp k lights while the value is above its
// threshold, bottom lamp first.
namespace StripLamps
{
constexpr int count = 9;
constexpr int lampY[count]      { 113, 100, 87, 74, 61, 48, 35, 22, 9 };  // at scale 1
constexpr int threshold[count]  { 0, 12, 24, 33, 50, 63, 88, 100, 113 };
constexpr float lampSize = 8.0f;

inline int litCount (int value)
{
    int lit = 0;
    for (int k = 0; k < count; ++k)
        if (value > threshold[k])
            ++lit;
    return lit;
}

inline void paintColumn (juce::Graphics& g, float x, float scale, int value, juce::Colour colour)
{
    g.setColour (colour);
    for (int k = 0; k < count; ++k)
        if (value > threshold[k])
            g.fillRect (x, (float) lampY[k] * scale, lampSize * scale, lampSize * scale);
}
}
