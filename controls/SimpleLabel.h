#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A plain filled strip with an optional one-line text in its top 20 pixels. Message thread only. */
class SimpleLabel : public juce::Component
{
public:
    SimpleLabel (float fontHeight, juce::Colour fillColour, int fontStyle, int justification);

    void setText (const juce::String& newText);
    const juce::String& getText() const { return text; }

    juce::Colour textColour { 0xffffffff };

    void paint (juce::Graphics&) override;

private:
    juce::Colour fillColour;
    float fontHeight;
    int fontStyle;
    int justification;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleLabel)
};
