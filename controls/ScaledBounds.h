#pragma once

#include <juce_graphics/juce_graphics.h>

/** A widget's bounds at a panel scale: each edge value scaled and truncated on its own, so that
    widgets laid out from the same base figures line up at every scale. */
inline juce::Rectangle<int> scaledBounds (juce::Rectangle<float> base, float scale)
{
    return { (int) (base.getX() * scale), (int) (base.getY() * scale),
             (int) (base.getWidth() * scale), (int) (base.getHeight() * scale) };
}
