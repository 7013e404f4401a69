#pragma once

#include "controls/DecodedPictures.h"
#include <juce_graphics/juce_graphics.h>

// The engine's store of pictures shared by many widgets, with the routines that draw them:
// knob frames, piano keys, the pre-rendered panel background and the envelope background.
// A plain data holder, never shown. Message thread only.
class HlvResor
{
public:
    static constexpr int knobFrameCount = 55;

    HlvResor();

    void loadKnobStrip();
    void buildEnvelopeBackground();
    void renderBackground (int width, int height);

    void drawBackgroundPart (juce::Graphics& g, int x, int y, int w, int h) const;
    void drawKnob (juce::Graphics& g, int x, int frame, float scale) const;
    void drawEnvelopeBackground (juce::Graphics& g, float scale) const;
    void drawWhiteKey (juce::Graphics& g, float scale, bool pressed) const;
    void drawBlackKey (juce::Graphics& g, float scale, bool pressed) const;

    const juce::Image& getTopShadow() const         { return topShadow; }
    const juce::Image& getPanelBackground() const   { return panelBackground; }
    const juce::Image& getKnobStrip() const         { return knobStrip; }
    const juce::Image& getEnvelopeBackground() const { return envelopeBackground; }
    const juce::Image& getWhiteKey (bool pressed) const { return pressed ? whiteKeyDown : whiteKeyUp; }
    const juce::Image& getBlackKey (bool pressed) const { return pressed ? blackKeyDown : blackKeyUp; }

    // The darkening sweep laid over the panel tiles and the envelope field.
    static juce::ColourGradient makePanelGradient();

private:
    // Keeps every picture decoded while this engine lives, so later editors need not decode.
    juce::SharedResourcePointer<DecodedPictures> decodedPictures;
    juce::Image topShadow;
    juce::Image panelBackground;
    juce::Image knobStrip;
    juce::Image envelopeBackground;
    juce::Image whiteKeyUp;
    juce::Image whiteKeyDown;
    juce::Image blackKeyUp;
    juce::Image blackKeyDown;

    JUCE_DECLARE_NON_COPYABLE (HlvResor)
};
