#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

/** The small picture of an oscillator's wave shape beside the oscillator's controls. It renders
    a 32 x 17 picture once per change of shape type (0-32) or shape modulation (0-127) and only
    copies it when painting. Display only. Message thread only.
*/
class ShapeClass : public juce::Component
{
public:
    explicit ShapeClass (int y);

    void setShape (int newType, int newValue);
    void setValue (int newValue);
    void setType (int newType) { type = newType; }
    void setScale (float newScale);

    void renderShape();
    const juce::Image& getShapePicture() const { return shapePicture; }

    void paint (juce::Graphics&) override;

private:
    static constexpr int baseX = 214;

    void drawSaw (juce::Graphics&) const;
    void drawPulse (juce::Graphics&) const;
    void drawTriangle (juce::Graphics&) const;
    void drawWaveTable (juce::Graphics&) const;
    void drawIcon (juce::Graphics&) const;
    void drawSlope (juce::Graphics&) const;

    int value = 0;
    int type = 0;
    LazyPicture framePicture { "ShapeFramePicture" };
    LazyPicture iconStrip { "ShapeIconStripPicture" };
    float scale = 1.0f;
    int baseY;
    juce::Image shapePicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeClass)
};
