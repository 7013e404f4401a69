#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A caption label: a text in a chosen font, optionally on a filled (and outlined) box. A press
    inside it sends its change message. Message thread only.
*/
class HlvLabel : public juce::Component,
                 public juce::ChangeBroadcaster
{
public:
    enum BoxMode { noBox = 0, filledBox = 1, outlinedBox = 2 };

    HlvLabel() = default;

    /** Every owner calls this right after construction: white text, centred, plain. */
    void setup (const juce::String& newText, const juce::String& newFontName, float newFontHeight);
    /** Repaints only when the text really changes. */
    void setText (const juce::String& newText);
    /** A filled box with a 1-pixel outline behind the text; the label becomes opaque. */
    void setBackground (juce::Colour newFill, juce::Colour newOutline);

    const juce::String& getText() const { return text; }

    int boxMode = noBox;
    juce::Colour textColour { 0xffffffff };
    int justification = juce::Justification::centred;
    int fontStyle = juce::Font::plain;
    juce::Colour fillColour { 0xff000000 };
    juce::Colour outlineColour { 0xff9f9f9f };

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    float fontHeight = 12.0f;
    juce::String fontName;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HlvLabel)
};
