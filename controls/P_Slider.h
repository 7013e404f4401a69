#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

class MidiCntrState;

// One of the two touch strips. Its position (strip 1 or 2) and the pressure both strips share
// live in the engine; changes go out as performance parameters through the engine's parameter
// broadcast, which tells the host and sends controllers 14, 15 and 17.
class P_Slider : public juce::Component,
                 public juce::ChangeBroadcaster
{
public:
    P_Slider (MidiCntrState& engine, int stripMode);

    // From the mouse: sends what changed.
    void setValues (int position, int pressure);
    // Shows values changed elsewhere; sends nothing.
    void showValues (int position, int pressure);

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    MidiCntrState& state;
    const int mode;  // 1 strip 1, 2 strip 2
    float scale = 1.0f;
    LazyPicture stripPicture { "TouchStripPicture" };

private:
    std::atomic<int>& position();
    std::atomic<int>& latch();
    int positionParameter() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (P_Slider)
};
