#pragma once

#include <juce_graphics/juce_graphics.h>

struct PictureEntry;

/** A catalogue picture that a widget holds from its construction but decodes only when it first
    draws it, so widgets built for pages and overlays not yet shown cost no decoding when an
    editor opens. Message thread only.
*/
class LazyPicture
{
public:
    LazyPicture() = default;  // no picture: draws nothing
    explicit LazyPicture (const char* catalogueName);
    explicit LazyPicture (const juce::Image& decoded);  // a picture made elsewhere

    const juce::Image& get() const;
    operator const juce::Image&() const { return get(); }

private:
    const PictureEntry* entry = nullptr;
    mutable juce::Image image;
    mutable bool fetched = false;
};
