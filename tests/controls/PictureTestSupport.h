#pragma once

#include <juce_graphics/juce_graphics.h>

// Small helpers for tests that render pictures headless and look at their pixels.
namespace PictureTestSupport
{
inline juce::Image canvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Writes the image as TAVRIN_TEST_OUTPUT_DIR/<name>.png for a person to look at.
inline void writeForViewing (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (TAVRIN_TEST_OUTPUT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

inline float luminance (juce::Colour c)
{
    return 0.3f * (float) c.getRed() + 0.59f * (float) c.getGreen() + 0.11f * (float) c.getBlue();
}

// The largest difference of any channel between two colours.
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

// True when every pixel of area is fully transparent.
inline bool isClear (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
}
