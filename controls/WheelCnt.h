#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

class MidiCntrState;

// The pitch wheel or the modulation wheel of the keyboard strip. Dragging sends pitch bend or
// controller 1 at once; the pitch wheel springs back to its centre when released.
class WheelCnt : public juce::Component,
                 public juce::ChangeBroadcaster
{
public:
    static constexpr int centre = 64;
    static constexpr int frameCount = 35;
    static constexpr int frameSpacing = 54;   // frame k of the strip starts at x = 54 k
    static constexpr int frameWidth = 55;
    static constexpr int frameHeight = 200;

    WheelCnt (MidiCntrState& engine, int initialValue, bool pitchWheel);

    // The only way the value changes: send is false when the value merely follows the instrument.
    void setValue (int newValue, bool send);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    MidiCntrState& state;
    float scale = 1.0f;
    float value = 0.0f;
    const float frameFactor = 34.0f / 127.0f;
    int frame = 0;
    const float minimum = 0.0f;
    const float maximum = 127.0f;
    const bool isPitch;
    juce::Rectangle<float> baseBounds;
    LazyPicture stripPicture { "WheelStripPicture" };
    int dragStartY = 0;
    int dragStartValue = 0;

private:
    void sendValue (int v);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WheelCnt)
};
