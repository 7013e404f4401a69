#pragma once

#include "controls/LazyPicture.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The face of every FaceButton: a picture drawn as two end caps and a stretched middle,
    darkened while hovered or pressed, with the caption centred on it. */
struct ButtonFace
{
    /** The face picture made for a button of this height. */
    static LazyPicture forHeight (int height);

    LazyPicture picture;
    int faceHeight = 18;
    juce::Colour textColour { 0xff000000 };
    juce::Colour pressedTextColour { 0xffffffff };
    float fontSize = 12.0f;

    void paint (juce::Graphics&, int width, int height, const juce::String& caption, bool hover, bool pressed) const;
    /** True when paint shows the whole caption on a button of this size. */
    bool fits (const juce::String& caption, int width, int height) const;
    /** The caption's width in the face's font, not squeezed. */
    float captionWidth (const juce::String& caption) const;

private:
    juce::Font font() const;
};
