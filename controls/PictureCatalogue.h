#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// How the frames of a picture sit in it.
enum class FrameLayout
{
    single,      // one image
    sideBySide,  // frame k starts at x = k * frameStep
    stacked      // frame k starts at y = k * frameStep
};

// One embedded panel picture: its PNG data and the geometry the drawing code relies on.
struct PictureEntry
{
    const char* name;
    const char* data;
    int dataSize;
    int width;
    int height;
    int frameCount;
    FrameLayout layout;
    int frameStep;
    int frameWidth;
    int frameHeight;

    juce::Rectangle<int> frameBounds (int frame) const;
};

// The catalogue of embedded pictures. Each is decoded once and shared by all widgets and plug-in
// instances while any engine lives (DecodedPictures).
namespace PictureCatalogue
{
    const std::vector<PictureEntry>& entries();

    // nullptr for a name that is not in the catalogue.
    const PictureEntry* find (const juce::String& name);

    // The decoded picture; an empty image for an unknown name or undecodable data.
    juce::Image fetch (const juce::String& name);
    juce::Image fetch (const PictureEntry& entry);
}
