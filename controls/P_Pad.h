#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

class MidiCntrState;

// The X/Y pad: y sets "Slider 1" and x "Slider 2" through the engine's parameter broadcast.
// Its cross-hair shows the strip positions held in the engine, which follow the pad.
class P_Pad : public juce::Component,
              public juce::ChangeBroadcaster
{
public:
    static constexpr float valuePerPixel = 128.0f / 88.0f;  // the active square is 88 pixels

    explicit P_Pad (MidiCntrState& engine);

    void setValues (int newYValue, int newXValue);

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    MidiCntrState& state;
    int yValue = 0;  // the last "Slider 1" the pad sent
    int xValue = 0;  // the last "Slider 2" the pad sent
    float scale = 1.0f;
    LazyPicture padPicture { "PadPicture" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (P_Pad)
};
